#pragma once
// Fuzz entry over what a printer answers the command object on its channel: query answers, EE read
// answers and status replies.

#include <cstddef>
#include <cstdint>

int FuzzCommandAnswer(const uint8_t* data, size_t size);
