#pragma once

// Reading small decks held in the tests themselves.

#include "converter/read/InpReader.h"

#include <string>
#include <string_view>

namespace testing_helpers
{
/// Reads deck text under the name "deck.inp", the name messages will carry.
inline InpModel readDeck(std::string_view text)
{
    return readInpText(text, "deck.inp");
}
} // namespace testing_helpers
