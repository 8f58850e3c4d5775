#pragma once
// The network channel: the engine's SNMP datagrams travel as they are to the printer's SNMP port, and
// the library's own reads (device id, status) are SNMP v1 GetRequests of its own.
//
// Status read, as this library puts it on the wire: a GetRequest (request id chosen by the library,
// the read community of the SNMP settings) for one variable, the maker's enterprise arc followed by
// 1.2.2.1.1.1, with a NULL value. The printer answers with a GetResponse of the same request id and
// error status 0 whose one binding is that identifier with an octet string: the status answer, a text
// line ended by CR LF and the binary status block, under 256 bytes. The device id is read the same way
// from ppmPrinterIEEE1284DeviceId.1 (1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1). Datagrams from the port that
// are not that answer are skipped; without an answer the request is sent once more.
//
// An agent that answers the status request with an error (a printer without the private object) is
// asked the standard objects instead (standard_status.h): hrDeviceStatus, hrPrinterStatus and
// hrPrinterDetectedErrorState, prtGeneralSerialNumber and the marker supplies' levels, all in the
// printer's device row (hrDeviceIndex): the first row of hrPrinterTable, else the first device whose
// hrDeviceType is hrDevicePrinter (both found by GetNextRequests), else 1.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "transport.h"

namespace xbapi32 {

// The octet string answering request `requestId` for `oid` (BER content): 0 with the value, or
// kNoAnswer when the datagram is not that answer.
int32_t ValueFromResponse(std::span<const uint8_t> datagram, int32_t requestId, std::span<const uint8_t> oid,
                          std::vector<uint8_t>& value);

// The BER content of the status object's identifier under an enterprise arc.
std::vector<uint8_t> StatusObjectId(std::span<const uint8_t> enterpriseArc);
std::vector<uint8_t> DeviceIdObjectId();

// A UDP socket to host:port; null with `result` set when the host cannot be resolved or reached.
std::unique_ptr<Transport> OpenNetworkTransport(const std::string& host, uint16_t port, int32_t& result);

}  // namespace xbapi32
