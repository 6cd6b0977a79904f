// The command language's keyword table and its prefix matching.
#pragma once

#include <cstdint>

#include "command/keyword_codes.h"

namespace vesk {

struct MmiKeyword {
  char name[17];  // 16 characters, NUL-padded
  int32_t code;
};

#define VESK_KEYWORD_COUNT(...) +1
inline constexpr int kMmiKeywordCount = 0 VESK_MMI_KEYWORDS(VESK_KEYWORD_COUNT, VESK_KEYWORD_COUNT);
#undef VESK_KEYWORD_COUNT
inline constexpr int MMI_AMBIGUOUS = 190;

// The keywords in table order (VESK_MMI_KEYWORDS), then the end entry "END" with code 0.
extern const MmiKeyword MmiKeywordTable[kMmiKeywordCount + 1];

// The code of the one keyword that `word` is a prefix of (case-sensitive); 0 when none,
// MMI_AMBIGUOUS when several. A keyword that is a prefix of another can never be selected.
int mmi_lookup_keyword(const char* word);

}  // namespace vesk
