/*
 * Builds the byte strings of complete maintenance jobs for the tests. The constants hold the
 * pieces the jobs share, and the functions join them with Concat around the command that makes
 * each job different. Order matters inside a document: a remote command goes between kEnterRemote
 * and kExitRemote.
 */
#pragma once
// The first generation's maintenance documents as its plug-in writes them to the spooler: the 27-byte
// preamble, then remote-mode commands framed by ESC @ and REMOTE1 ... exit.

#include <cstdint>

#include "bidi_bytes.h"

namespace printer_sim_test {

// Five fixed bytes, then lines of 12 and 10 characters, give the 27 bytes. The text is copied
// without a closing zero.
inline Bytes Preamble() {
    Bytes out = {0x00, 0x00, 0x00, 0x1B, 0x01};
    const std::string lines = "@KJL 1284.4\n@KJL     \n";
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

inline const Bytes kJobStart = Remote("JS", {0, 0, 0, 0});
inline const Bytes kJobEnd = Remote("JE", {0});
// Built from kJobEnd, so it must stay below it. It enters remote mode itself and can follow raw
// bytes.
inline const Bytes kEndDocument = Concat({kInit, kInit, kEnterRemote, kJobEnd, kExitRemote});

// A bare command, not a document: the caller supplies the remote-mode frame.
inline Bytes NozzleCheck(uint8_t value) {
    return Remote("NC", {0, value});
}

// The paper code goes only into the last byte of MI.
inline Bytes SetPaperDocument(uint8_t paper) {
    return Concat({Preamble(), kInit, kInit, kEnterRemote, kJobStart, Remote("SN", {0}),
                   Remote("PP", {0, 1, 0xFF}), Remote("MI", {0, 1, 0, paper}), Remote("DP", {0, 0}),
                   Remote("US", {0, 0, 0}), Remote("US", {0, 1, 0}), Remote("US", {0, 2, 1}), kExitRemote,
                   Esc('G', {1}), Esc('m', {0x40}), kInit, {0x1B, 0x33, 0x52, 0x0A, 0x1B, 0x32}, kEnterRemote,
                   kJobEnd, kExitRemote});
}

inline Bytes InkMarkSensorCheckDocument() {
    return Concat({Preamble(), kInit, kInit, kEnterRemote, kJobStart, Remote("DD", {0, 0x30, 0, 0, 0}),
                   kExitRemote, kEndDocument});
}

inline Bytes PrintVersionDocument() {
    return Concat({Preamble(), kInit, kInit, kEnterRemote, kJobStart, kExitRemote, kEnterRemote,
                   Remote("VI", {0, 0}), kExitRemote, kEnterRemote, kJobEnd, kExitRemote});
}

// Part 2, the pattern's print file, is a small raster page here.
inline Bytes ColorNozzleCheckDocument(int pattern) {
    const Bytes printFile = {0x1B, 'i', 0x02, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80, 0x0C};
    // The job start is in the first part and the job end in the last. Pattern 1 sends the closing
    // check value 5, and any other number sends 6.
    return Concat({Preamble(), kInit, kInit, kEnterRemote, kJobStart, kExitRemote, kEnterRemote, NozzleCheck(0),
                   kExitRemote, Preamble(), printFile, kInit, kInit, kEnterRemote,
                   NozzleCheck(pattern == 1 ? 5 : 6), kExitRemote, kEndDocument});
}

inline Bytes HeadCleaningDocument(uint8_t kind) {
    return Concat({Preamble(), kInit, kInit, kEnterRemote, kJobStart, Remote("CH", {0, kind}), kExitRemote,
                   kEnterRemote, kJobEnd, kExitRemote});
}

// The 0x0C stands outside remote mode, between the check and the closing block.
inline Bytes AutoNozzleCheckFinishDocument() {
    return Concat({Preamble(), kInit, kInit, kEnterRemote, kJobStart, NozzleCheck(4), kExitRemote, {0x0C},
                   kEndDocument});
}

}  // namespace printer_sim_test
