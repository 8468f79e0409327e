#pragma once
// Placeholder of the text layout record. The text issue replaces this file
// in place.
#include <string>

struct TextBox {
    std::string text;
};
