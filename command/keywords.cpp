/*
 * Builds the keyword table from the keyword list, ended by "END" with code 0, and resolves a word
 * to the one keyword it is a prefix of.
 */
#include "command/keywords.h"

#include <cstring>

namespace vesk {

const MmiKeyword MmiKeywordTable[kMmiKeywordCount + 1] = {
#define VESK_KEYWORD_ROW(text, code) {text, code},
#define VESK_KEYWORD_NAMED_ROW(name, text, code) {text, code},
    VESK_MMI_KEYWORDS(VESK_KEYWORD_ROW, VESK_KEYWORD_NAMED_ROW)
#undef VESK_KEYWORD_NAMED_ROW
#undef VESK_KEYWORD_ROW
    {"END", 0},
};

int mmi_lookup_keyword(const char* word) {
  const std::size_t len = std::strlen(word);
  int matches = 0;
  int code = 0;
  for (const MmiKeyword* k = MmiKeywordTable; k->code != 0; ++k) {
    // For example, "CA" matches only CALL, while "C" matches several rows and gives MMI_AMBIGUOUS.
    // An empty word matches every row. A word longer than 16 characters matches none.
    if (len <= 16 && std::strncmp(word, k->name, len) == 0) {
      ++matches;
      code = k->code;
    }
  }
  if (matches == 0) return 0;
  return matches == 1 ? code : MMI_AMBIGUOUS;
}

}  // namespace vesk
