// The engine's entry points: page start, line hand-over and page end, each refusing to run out of order.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine_state.h"
#include "line_queue.h"
#include "override_file.h"
#include "pass_emit.h"
#include "svout/commands.h"
#include "svout/start.h"
#include "svout/svout.h"
#include "svout/weave_tables.h"
#include "weave.h"

namespace svout_detail {

Engine& engine() {
    static Engine state;
    return state;
}

void emit(const uint8_t* data, size_t length) {
    engine().write(data, length);
}

namespace {

int ceil_div(int a, int b) {
    return (a + b - 1) / b;
}

// What an interleave code asks for; false for a code the engine does not know.
bool decode_code(Engine& e, int code) {
    const auto in = [code](int low, int high) { return code >= low && code <= high; };
    // Here 5 and 15 carry two bits per pixel, and 10 and 15 collect raster blocks before sending.
    if (code == 0 || code == 5 || code == 10 || code == 15) {
        e.two_bit = code == 5 || code == 15;
        e.buffering = code >= 10;
        e.effective = 0;
    } else if (in(1, 3) || in(11, 13)) {
        e.buffering = code > 10;
        e.effective = code % 10;
    } else if (code == 20 || code == 21) {
        e.two_bit = code == 21;
        e.table_state = kPrinterTable;
        e.effective = 0;
    } else if (code == 30) {
        e.table_state = kPassThrough;
        e.effective = 2;
    } else if (in(101, 103)) {
        // Code 101 doubles horizontally, 102 vertically and 103 both ways; all three are buffered
        // and woven by the host.
        e.buffering = true;
        e.h_double = code != 102;
        e.v_double = code != 101;
        e.effective = 0;
    } else if (in(201, 209) || in(211, 219) || in(221, 229) || in(231, 239)) {
        // The tens digit carries two switches: 20x plain, 21x buffered, 22x two-bit, 23x both. The
        // last digit runs from 1 to 9, so 210 is refused. effective keeps the full code, since
        // svout_cmd_stravel looks for the 200 range.
        e.two_bit = code > 220;
        e.buffering = (code / 10) % 2 == 1;
        e.effective = code;
    } else {
        return false;
    }
    return true;
}

// Base mode and column-phase count of an overlap mode; false for a mode the engine does not weave.
bool decode_overlap(Engine& e, int mode) {
    struct Family {
        int single, low, high, base, phases;
    };
    static constexpr Family kFamilies[] = {
        {0, 0, 0, 0, 1},   {1, 16, 31, 1, 1}, {2, 32, 47, 2, 2},
        {3, 48, 63, 3, 4}, {5, 80, 95, 5, 4}, {6, 96, 111, 6, 8},
    };
    // Mode 35 falls in 32 to 47 and yields base 2 with two phases. Modes 4, 7 to 15 and 64 to 79
    // match no row.
    for (const Family& f : kFamilies) {
        if (mode == f.single || (mode >= f.low && mode <= f.high)) {
            e.base_mode = f.base;
            e.phases = f.phases;
            return true;
        }
    }
    return false;
}

// Depends on base_mode being set, and in mode 1 on svout_load_ov1 having run, because that call
// can replace the table read here.
int nozzle_resolution(const Engine& e) {
    if (e.base_mode == 0) return svout_active_table0().nozzle_res;
    if (e.base_mode == 1) return svout_active_table1().c.nozzle_res;
    return svout_active_phased(e.base_mode)->c.nozzle_res;
}

int first_emission_line(const Engine& e) {
    if (e.base_mode == 1) return svout_active_table1().c.first_emit[e.t];
    return svout_active_phased(e.base_mode)->c.first_emit[e.t];
}

// False when base mode 0 is paired with a non-zero effective code, such as 1 or 201; then
// put_to_generator passes lines straight to svout_put_direct, and svout_end has nothing to flush.
bool host_weave(const Engine& e) {
    return e.base_mode != 0 || e.effective == 0;
}

void release_buffers(Engine& e) {
    // Swapping with an empty vector gives the memory back, which clear() need not do. Returning to
    // idle is what lets record_mode accept the next page; mode fields keep their old values until
    // set_mode resets them.
    svout_free_lines();
    std::vector<uint8_t>().swap(e.blank);
    std::vector<uint8_t>().swap(e.work);
    std::vector<uint8_t>().swap(e.block);
    std::vector<uint8_t>().swap(e.packed);
    std::vector<uint8_t>().swap(e.copy);
    std::vector<uint8_t*>().swap(e.group_buffers);
    e.write = nullptr;
    e.phase = PagePhase::idle;
}

void reject_mode() {
    std::fprintf(stderr, "Unavailable resolution and ov_mode!\n");
}

// Records the page and allocates its buffers; sends nothing.
bool set_mode(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
              SvWriteFn write, int dot_size, int start, int overlap_mode, int groups) {
    Engine& e = engine();
    // Starts from defaults so that nothing of the previous page, such as its line count or pass
    // counter, carries over into this one.
    e = Engine{};
    e.h_res = h_res;
    e.v_res = v_res;
    e.sv_code = sv_code;
    e.groups = std::max(groups, 1);
    if (!decode_code(e, sv_code)) return false;
    if (width <= 0 || h_res <= 0 || v_res <= 0 || channels < 1) return false;

    // A width of 1001 with doubling becomes 2002 pixels and 251 bytes per plane; undoubled two-bit
    // data of the same width needs 2002 bits, again 251 bytes.
    e.width = e.h_double ? 2 * width : width;
    e.w2 = ceil_div(e.width, 2);
    e.w4 = ceil_div(e.width, 4);
    e.bpl = e.two_bit ? ceil_div(2 * e.width, 8) : ceil_div(e.width, 8);

    e.overlap = overlap_mode;
    // The printer's pass table has a layout for the base modes only; a family mode cannot be described.
    if (!decode_overlap(e, overlap_mode) || (e.table_state == kPrinterTable && overlap_mode > 6)) {
        reject_mode();
        return false;
    }
    // Size of one column phase, rounded up: width 1001 with four phases gives 251 pixels, or 32
    // bytes at one bit and 63 at two.
    const int pixels = ceil_div(e.width, e.phases);
    e.phase_bytes = e.two_bit ? ceil_div(2 * pixels, 8) : ceil_div(pixels, 8);
    if (e.base_mode == 6 && !e.two_bit) e.phase_bytes = ceil_div(ceil_div(e.width, 8), 8);
    e.h_unit = h_res / e.phases;

    e.channels = channels;
    e.odd_shift = odd_shift != 0;
    if (reserved != 0) return false;
    e.dot_size = dot_size;
    e.write = std::move(write);
    e.start = start;
    if (!e.write) return false;

    // Must precede nozzle_resolution, since the file can replace the mode-1 table. A missing file
    // is accepted and keeps the table in use; an unreadable or malformed one refuses the page.
    if (e.base_mode == 1 && svout_load_ov1() == 0) return false;
    const int nozzle_res = nozzle_resolution(e);
    // In base mode 0, codes 1, 2 and those above 200 give the raster the page's vertical
    // resolution; other cases use the nozzle resolution.
    const bool raster_at_v_res = e.base_mode == 0 && (sv_code == 1 || sv_code == 2 || sv_code > 200);
    e.v_raster = raster_at_v_res ? v_res : nozzle_res;
    // With v_res 720 and nozzles at 180, t is 1 and line_step is 4.
    e.t = v_res / 720;
    e.line_step = nozzle_res > 0 ? v_res / nozzle_res : 0;
    if (host_weave(e) && e.table_state != kPassThrough && !svout_table_usable()) {
        reject_mode();
        return false;
    }
    if (e.base_mode != 0) {
        e.last_emit = first_emission_line(e);
        e.next_line = 0;
    }

    const size_t plane = static_cast<size_t>(e.bpl);
    e.blank.assign(plane, 0);
    e.work.assign(plane, 0);
    if (e.buffering) {
        // Room for the largest block, 96 rows plus its header, so appending rows up to that size
        // does not reallocate.
        e.block.reserve(kMaxBlockRows * plane + 10);
        e.packed.reserve(2 * kMaxBlockRows * plane + 10);
    }
    if (e.h_double || e.v_double) e.copy.assign(channels * plane, 0);
    e.group_buffers.assign(static_cast<size_t>(e.groups), nullptr);
    pass_rows().reserve(kMaxBlockRows);
    e.phase = PagePhase::open;
    return true;
}

void send_setup() {
    Engine& e = engine();
    // In printer-table mode the pass table is the whole setup; in pass-through nothing is sent.
    // Only command mode goes on to the four commands below.
    if (e.table_state == kPrinterTable) svout_send_pass_table();
    if (e.table_state != kCommands) return;
    svout_cmd_dot_size(e.dot_size);
    svout_cmd_stravel();
    svout_cmd_hpos();
    svout_cmd_raster_res(e.h_unit, e.v_raster);
}

int start_page(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
               SvWriteFn write, int dot_size, int start, int overlap_mode, int groups) {
    Engine& e = engine();
    if (!record_mode(width, h_res, v_res, channels, odd_shift, reserved, sv_code, std::move(write), dot_size,
                     start, overlap_mode, groups)) {
        return 0;
    }
    try {
        send_setup();
    } catch (...) {
        // The page is closed before rethrowing, so the caller can start again without svout_end.
        // svout_start, in contrast, turns such a failure into 0.
        release_buffers(e);
        throw;  // the callback's report of a failed write belongs to the caller
    }
    return 1;
}

// Bytes from `pixels` on are cleared in every plane.
void clear_tail(uint8_t* line, int pixels) {
    const Engine& e = engine();
    // Works in whole bytes: 1001 one-bit pixels keep 126 bytes, including the unused bits of the
    // last. The clamp makes a negative count clear the whole plane and an oversized one clear
    // nothing.
    const int used = std::clamp(ceil_div(pixels * (e.two_bit ? 2 : 1), 8), 0, e.bpl);
    for (int c = 0; c < e.channels; ++c) {
        uint8_t* plane = line + static_cast<size_t>(c) * e.bpl;
        std::memset(plane + used, 0, static_cast<size_t>(e.bpl - used));
    }
}

// Every input bit becomes two equal bits, high nibble first; the planes keep their stride.
void double_horizontally(uint8_t* line, int pixels) {
    Engine& e = engine();
    const int in_bytes = std::min(ceil_div(pixels, 8), e.bpl);
    // Clearing first matters because the full copy goes back over the line, so bytes not written
    // below would otherwise bring in old data.
    std::fill(e.copy.begin(), e.copy.end(), 0);
    for (int c = 0; c < e.channels; ++c) {
        const uint8_t* in = line + static_cast<size_t>(c) * e.bpl;
        uint8_t* out = e.copy.data() + static_cast<size_t>(c) * e.bpl;
        for (int i = 0; i < in_bytes; ++i) {
            // Input A0 (1010 0000) spreads to CC 00.
            uint16_t wide = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (in[i] & (0x80 >> bit)) wide |= static_cast<uint16_t>(0xC000 >> (2 * bit));
            // The doubled line can need one byte less than two per input byte: 9 pixels take 2
            // bytes in but 18 bits, or 3 bytes, out. The check drops the fourth.
            if (2 * i < e.bpl) out[2 * i] = static_cast<uint8_t>(wide >> 8);
            if (2 * i + 1 < e.bpl) out[2 * i + 1] = static_cast<uint8_t>(wide);
        }
    }
    std::memcpy(line, e.copy.data(), e.copy.size());
}

// One line into the weave of the overlap mode; returns the caller's next buffer.
uint8_t* put_to_generator(uint8_t* line, int pixels) {
    Engine& e = engine();
    clear_tail(line, pixels);
    // Numbering starts at 1, since 0 and -1 in a slot mean free and handed out.
    ++e.lines;
    if (!host_weave(e)) {
        // The buffer is not numbered in direct mode, so it stays handed out and the caller can
        // fill it again.
        svout_put_direct(line);
        return line;
    }
    if (!svout_set_line_no(line, e.lines)) return nullptr;
    // Numbering comes first so the weave can find the line. The next buffer is taken before the
    // weave runs, so slots freed by it help only from the following line on; with no free slot
    // left, null fails the page.
    uint8_t* next = svout_new_line();
    if (next == nullptr) return nullptr;
    if (e.base_mode == 0)
        svout_put_m0();
    else
        svout_put_cycle();
    return next;
}

uint8_t* put_line(uint8_t* line, int pixels) {
    Engine& e = engine();
    if (e.table_state == kPassThrough) {
        emit(line, static_cast<size_t>(e.channels) * e.bpl);
        return line;
    }
    if (e.h_double) {
        double_horizontally(line, pixels);
        pixels *= 2;
    }
    if (!e.v_double) return put_to_generator(line, pixels);
    std::memcpy(e.copy.data(), line, e.copy.size());  // the generator may hand the line's buffer out again
    uint8_t* next = put_to_generator(line, pixels);
    if (next == nullptr) return nullptr;
    std::memcpy(next, e.copy.data(), e.copy.size());
    return put_to_generator(next, pixels);
}

}  // namespace

bool record_mode(int width, int h_res, int v_res, int channels, int odd_shift, int check_only, int sv_code,
                 SvWriteFn write, int dot_size, int start, int overlap_mode, int groups) {
    Engine& e = engine();
    // Checked before set_mode, which overwrites the state and would destroy an open page. A failed
    // page also counts as not idle and needs svout_end.
    if (e.phase != PagePhase::idle) return false;  // the open page must be ended first
    if (!set_mode(width, h_res, v_res, channels, odd_shift, check_only, sv_code, std::move(write), dot_size,
                  start, overlap_mode, groups)) {
        release_buffers(e);
        return false;
    }
    return true;
}

void release_page() {
    release_buffers(engine());
}

}  // namespace svout_detail

using namespace svout_detail;

int svout_init(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
               SvWriteFn write, int dot_size, int start, int overlap_mode) {
    return start_page(width, h_res, v_res, channels, odd_shift, reserved, sv_code, std::move(write), dot_size,
                      start, overlap_mode, 1);
}

int svout_init2(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
                SvWriteFn write, int dot_size, int start, int overlap_mode) {
    return svout_init(width, h_res, v_res, channels, odd_shift, reserved, sv_code, std::move(write), dot_size,
                      start, overlap_mode);
}

int svout_init3(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
                SvWriteFn write, int dot_size, int start, int overlap_mode, int /*top_offset*/,
                int /*page_length*/) {
    return svout_init(width, h_res, v_res, channels, odd_shift, reserved, sv_code, std::move(write), dot_size,
                      start, overlap_mode);
}

int svout_init_repeat(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
                      SvWriteFn write, int dot_size, int start, int overlap_mode, int /*top_offset*/,
                      int /*page_length*/, int /*bi_d*/, int groups) {
    return start_page(width, h_res, v_res, channels, odd_shift, reserved, sv_code, std::move(write), dot_size,
                      start, overlap_mode, groups >= 2 ? groups : 1);
}

uint8_t* svout_get_line() {
    if (engine().phase != PagePhase::open) return nullptr;
    return svout_new_line();
}

uint8_t** svout_get_lines() {
    Engine& e = engine();
    if (e.phase != PagePhase::open) return nullptr;
    // All or nothing: when the slots run out, the buffers already taken go back and the caller
    // gets null. The array belongs to the engine and is freed with the page.
    for (size_t i = 0; i < e.group_buffers.size(); ++i) {
        e.group_buffers[i] = svout_new_line();
        if (e.group_buffers[i] == nullptr) {
            for (size_t k = 0; k < i; ++k) svout_return_line(e.group_buffers[k]);
            return nullptr;
        }
    }
    return e.group_buffers.data();
}

uint8_t* svout_put_line(uint8_t* buffer, int pixels) {
    Engine& e = engine();
    // A buffer that is not handed out is refused without harming the page, whereas a failure while
    // weaving marks the page failed, and from then on further lines are refused.
    if (e.phase != PagePhase::open || !svout_is_handed_out(buffer)) return nullptr;
    uint8_t* next = nullptr;
    try {
        next = put_line(buffer, pixels);
    } catch (...) {
        next = nullptr;  // a failed write, reported by the callback
    }
    if (next == nullptr) e.phase = PagePhase::failed;
    return next;
}

int svout_put_lines(uint8_t** buffers, int pixels, int count) {
    if (buffers == nullptr) return 0;
    // Each submitted entry is replaced by the next buffer to fill. A failure leaves null in that
    // entry and the later ones unsubmitted; a count of 0 succeeds.
    for (int i = 0; i < count; ++i) {
        buffers[i] = svout_put_line(buffers[i], pixels);
        if (buffers[i] == nullptr) return 0;
    }
    return 1;
}

int svout_end() {
    Engine& e = engine();
    if (e.phase == PagePhase::idle) return 0;
    bool ok = e.phase == PagePhase::open;
    // A failed page is released without flushing and reports 0. Direct and pass-through modes
    // number no lines in the queue, so they skip the flush. Release happens either way, which
    // allows a new page.
    if (ok && host_weave(e) && e.table_state != kPassThrough) {
        try {
            if (e.base_mode == 0)
                svout_flush_m0();
            else
                ok = svout_flush_cycle();
        } catch (...) {
            ok = false;
        }
    }
    release_buffers(e);
    return ok ? 1 : 0;
}

int svout_set_mode(int width, int h_res, int v_res, int channels, int odd_shift, int check_only, int sv_code,
                   SvWriteFn write, int dot_size, int start, int overlap_mode) {
    return svout_detail::record_mode(width, h_res, v_res, channels, odd_shift, check_only, sv_code,
                                     std::move(write), dot_size, start, overlap_mode, 1)
               ? 1
               : 0;
}

namespace {

// Array order is sending order. This list uses the page format widened by 7 at both ends and
// finishes with the initial feed.
constexpr SvStartCommand kVesKCommands[] = {
    SvStartCommand::graphics,    SvStartCommand::unit,         SvStartCommand::direction,
    SvStartCommand::k,           SvStartCommand::weave,        SvStartCommand::dot_size,
    SvStartCommand::page_length, SvStartCommand::page_format,  SvStartCommand::paper_size,
    SvStartCommand::raster_res,  SvStartCommand::initial_feed,
};

constexpr SvStartCommand kTolvCommands[] = {
    SvStartCommand::graphics,    SvStartCommand::unit,      SvStartCommand::direction,
    SvStartCommand::k,           SvStartCommand::weave,     SvStartCommand::dot_size,
    SvStartCommand::page_length, SvStartCommand::page_format_from_top, SvStartCommand::paper_size,
    SvStartCommand::raster_res,
};

// Sends k as 0 and the caller's weave argument, and sets the horizontal position instead of
// feeding.
constexpr SvStartCommand kQirfCommands[] = {
    SvStartCommand::graphics,    SvStartCommand::unit,           SvStartCommand::direction,
    SvStartCommand::k_zero,      SvStartCommand::weave_argument, SvStartCommand::dot_size,
    SvStartCommand::page_length, SvStartCommand::page_format_from_top, SvStartCommand::paper_size,
    SvStartCommand::raster_res,  SvStartCommand::initial_hpos,
};

// Same as the previous list, with the feed placed before the horizontal position.
constexpr SvStartCommand kNiraCommands[] = {
    SvStartCommand::graphics,    SvStartCommand::unit,         SvStartCommand::direction,
    SvStartCommand::k_zero,      SvStartCommand::weave_argument, SvStartCommand::dot_size,
    SvStartCommand::page_length, SvStartCommand::page_format_from_top, SvStartCommand::paper_size,
    SvStartCommand::raster_res,  SvStartCommand::initial_feed, SvStartCommand::initial_hpos,
};

void send_start_command(SvStartCommand command, const SvStartRequest& r) {
    const Engine& e = engine();
    switch (command) {
        case SvStartCommand::graphics:
            return svout_cmd_graphics();
        case SvStartCommand::unit:
            return svout_cmd_unit();
        case SvStartCommand::direction:
            return svout_cmd_direction(r.bi_d);
        case SvStartCommand::k:
            return svout_cmd_k(2);
        case SvStartCommand::weave:
            return svout_cmd_stravel();
        case SvStartCommand::dot_size:
            return svout_cmd_dot_size(e.dot_size);
        case SvStartCommand::page_length:
            return svout_cmd_page_length(r.page_length);
        case SvStartCommand::page_format:
            // A page length of 1000 gives -7 and 1007.
            return svout_cmd_page_format(-7, r.page_length + 7);
        case SvStartCommand::page_format_from_top:
            return svout_cmd_page_format(0, r.page_length);
        case SvStartCommand::paper_size:
            return svout_cmd_paper_size(r.paper_width, r.page_length);
        case SvStartCommand::raster_res:
            return svout_cmd_raster_res(e.h_unit, e.v_raster);
        case SvStartCommand::k_zero:
            return svout_cmd_k(0);
        case SvStartCommand::weave_argument:
            return svout_cmd_stravel(r.weave_argument);
        case SvStartCommand::initial_hpos:
            return svout_cmd_hpos2();
        case SvStartCommand::initial_feed:
            if (r.top_offset != 0) svout_cmd_feed(r.top_offset);
            return;
    }
}

}  // namespace

const SvStartProfile kSvStartVesK{kVesKCommands, true};
const SvStartProfile kSvStartTolv{kTolvCommands, false};
const SvStartProfile kSvStartQirf{kQirfCommands, false};
const SvStartProfile kSvStartNira{kNiraCommands, true};

int svout_start(const SvStartProfile& profile, const SvStartRequest& r) {
    Engine& e = engine();
    if (!svout_detail::record_mode(r.width, r.h_res, r.v_res, r.channels, r.odd_shift, r.check_only,
                                   r.sv_code, r.write, r.dot_size, r.start, r.overlap_mode,
                                   r.repeat >= 2 ? r.repeat : 1)) {
        return 0;
    }
    // These must follow record_mode, which resets the whole state. One profile flag drives both
    // the carriage return and the skipping of start positions at or below 0.
    e.line_return_by_cr = profile.line_return_by_cr;
    e.hpos_only_positive = profile.line_return_by_cr;
    // Table and pass-through codes open the page without any start command.
    if (r.sv_code == 20 || r.sv_code == 21 || r.sv_code == 30) return 1;
    try {
        for (SvStartCommand command : profile.commands) send_start_command(command, r);
    } catch (...) {
        // A failed write closes the page again, so it needs no svout_end.
        svout_detail::release_page();
        return 0;
    }
    return 1;
}

int svout_start(int width, int h_res, int v_res, int channels, int odd_shift, int check_only, int sv_code,
                SvWriteFn write, int dot_size, int start, int32_t paper_width, int overlap_mode,
                int32_t top_offset, int32_t page_length, int bi_d, int repeat) {
    // weave_argument keeps its default here; the chosen profile sends weave without it.
    SvStartRequest request;
    request.width = width;
    request.h_res = h_res;
    request.v_res = v_res;
    request.channels = channels;
    request.odd_shift = odd_shift;
    request.check_only = check_only;
    request.sv_code = sv_code;
    request.write = std::move(write);
    request.dot_size = dot_size;
    request.start = start;
    request.paper_width = paper_width;
    request.overlap_mode = overlap_mode;
    request.top_offset = top_offset;
    request.page_length = page_length;
    request.bi_d = bi_d;
    request.repeat = repeat;
    return svout_start(kSvStartVesK, request);
}
