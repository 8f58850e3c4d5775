/*
 * Formats the prompt for points 1 to 3 from one fuzz input; the explicit length keeps embedded NUL
 * bytes.
 */
#include "point_prompt_fuzz.h"

#include <string>

#include "measure/table/eyeone_io_dlg.h"

int FuzzPointPrompt(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int point = 1; point <= 3; ++point) ExecuteDialog::FormatPointPrompt(text, point);
    return 0;
}
