/*
 * Packs a parsed colour source into one tagged binary block and supplies the readers that fill
 * that source. The custom readers check at most what a single statement can show; rules that span
 * statements, such as the node count, wait for the writer, so statements may come in any order.
 * The writer gathers all chunks first and sizes the directory from their number, then appends them
 * one by one. Every check comes before the output block is touched, so a failed call leaves it as
 * it was.
 */
#include "fe_colour_source.h"

#include "engine/le_fields.h"

namespace {

struct Chunk {
    const char* tag;
    std::vector<uint8_t> body;  // after the tag
};

bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

}  // namespace

bool WriteFeColour(const FeColourSource& s, std::vector<uint8_t>* block, std::string* error) {
    const size_t g = s.axis.size(), outputs = s.inks.size();
    if (outputs < 1 || outputs > 16) return Fail(error, "one to sixteen inks");
    // The size test stands first so that back() is not called on an empty axis.
    if (g < 2 || g > 64 || s.axis.back() != 255) return Fail(error, "two to 64 axis positions ending at 255");
    for (size_t i = 0; i < g; ++i) {
        // The rise is strict, so a repeated position is refused too.
        if (s.axis[i] < 0 || s.axis[i] > 255 || (i > 0 && s.axis[i] <= s.axis[i - 1]))
            return Fail(error, "axis positions must rise within 0-255");
    }
    // The grid is a full cube: 2 positions need 8 nodes, 17 need 4913.
    if (s.nodes.size() != g * g * g) return Fail(error, "one node statement for each of the grid's nodes");
    std::vector<Chunk> chunks;
    chunks.push_back(
        {"encd", {static_cast<uint8_t>(s.tableEncoding), 0, static_cast<uint8_t>(s.greyEncoding), 0}});
    if (s.gamma > 0)
        chunks.push_back({"gama", {static_cast<uint8_t>(s.gamma), static_cast<uint8_t>(s.gamma >> 8)}});
    chunks.push_back({"cdbg",
                      {static_cast<uint8_t>(s.dotGain[0]), static_cast<uint8_t>(s.dotGain[0] >> 8),
                       static_cast<uint8_t>(s.dotGain[1]), static_cast<uint8_t>(s.dotGain[1] >> 8)}});
    const auto gb = static_cast<uint8_t>(g);
    // Three inputs, the output count, a zero, then the grid size once per input. With 2 positions
    // and 1 ink the body is 6 + 1 + 6 + 8 = 21 bytes.
    std::vector<uint8_t> clut = {3, static_cast<uint8_t>(outputs), 0, gb, gb, gb};
    for (int32_t id : s.inks) {
        if (id < 0 || id > 255) return Fail(error, "ink ids 0-255");
        clut.push_back(static_cast<uint8_t>(id));
    }
    // The source has one shared axis, but the table holds a list for each input, so it is written
    // three times.
    for (int a = 0; a < 3; ++a) {
        for (int32_t p : s.axis) clut.push_back(static_cast<uint8_t>(p));
    }
    for (const auto& node : s.nodes) {
        if (node.size() != outputs) return Fail(error, "a node has one value an ink");
        for (int64_t v : node) {
            if (v < 0 || v > 255) return Fail(error, "node values 0-255");
            clut.push_back(static_cast<uint8_t>(v));
        }
    }
    chunks.push_back({"clut", clut});

    // Without gamma there are three chunks, so the first starts at 24 + 24 = 48. It takes 8 bytes
    // with its tag, which puts the second at 56.
    block->assign(24 + 8 * chunks.size(), 0);
    (*block)[15] = '5';
    HtWriteLe32(block->data() + 20, static_cast<uint32_t>(chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Taken before the appends below, so the directory offset points at the chunk's repeated
        // tag, not at its body.
        const size_t at = block->size();
        for (int k = 0; k < 4; ++k) (*block)[24 + 8 * i + k] = static_cast<uint8_t>(chunks[i].tag[k]);
        HtWriteLe32(block->data() + 24 + 8 * i + 4, static_cast<uint32_t>(at));
        block->insert(block->end(), chunks[i].tag, chunks[i].tag + 4);
        block->insert(block->end(), chunks[i].body.begin(), chunks[i].body.end());
    }
    return true;
}

Fields FeColourFields(FeColourSource* s) {
    Fields f;
    f.Custom("encoding", [s](const Values& v, std::string* error) {
        if (!Count(v, 2, error) || !Fits<uint8_t>(v[0], error) || !Fits<uint8_t>(v[1], error)) return false;
        s->tableEncoding = static_cast<int32_t>(v[0]), s->greyEncoding = static_cast<int32_t>(v[1]);
        return true;
    });
    f.Scalar("gamma", &s->gamma);
    f.Custom("dot-gain", [s](const Values& v, std::string* error) {
        if (!Count(v, 2, error) || !Fits<uint16_t>(v[0], error) || !Fits<uint16_t>(v[1], error)) return false;
        s->dotGain[0] = static_cast<int32_t>(v[0]), s->dotGain[1] = static_cast<int32_t>(v[1]);
        return true;
    });
    f.List("inks", &s->inks);
    f.List("axis", &s->axis);
    // The length is not checked here because the inks may not have been read yet.
    f.Custom("node", [s](const Values& v, std::string*) {
        s->nodes.push_back(v);
        return true;
    });
    return f;
}
