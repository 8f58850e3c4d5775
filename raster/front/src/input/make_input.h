#pragma once
// Choosing the input source and the converter chain from the parameters, the input type
// and the output type.

#include <string>
#include <utility>

#include "input/input_chain.h"
#include "para_set.h"

// Creates the source for the input kind and makes it the pipeline's source.
// `outputColors` is the channel count of the output type (for channel-file sets).
bool make_input_source(ParaSetCL& para, InputChainCL& chain, int outputColors);

// Adds the converters, sets the vertical ratio and the page's input layout; 0 or 1.
// `inkPair` receives the curve pair of an ink limit (may be null).
int make_input_chain(InputChainCL& chain, ParaSetCL& para, PageRecord& page, ColorRecord& color,
                     std::pair<int, int>* inkPair = nullptr);

// Adds the ink limit for CMYK input (output types 1, 2 and 5, input_cmyk 1 or 4).
bool make_ink_limit(PageRecord& page, ParaSetCL& para, InputChainCL& chain, ColorRecord& color,
                    std::pair<int, int>* inkPair = nullptr);

// Reads numbered resource n whole as text; false when it does not open.
bool LoadResourceText(const ParaSetCL& para, int number, std::string* text);

// The variable-dot curve pair of resource 0's ink-limit table for the page; false when no
// row matches.
bool FindInkLimitPair(const std::string& resource, const PageRecord& page, const ColorRecord& color,
                      std::pair<int, int>* pair);
