#pragma once
// The front end reads the shared result codes by their old name.
#include "plugin/result_codes.h"
