// The keyword codes that the interpreter and the commands act on, by name: the verbs and their
// sub-keywords. Each is the code of its keyword in the table (command/keywords.cpp), which a
// test checks row by row.
#pragma once

namespace vesk {

// X(NAME, KEYWORD, CODE), by code.
#define VESK_KEYWORD_CODES(X) \
  X(KW_QUIT, "QUIT", 2) \
  X(KW_OWN, "OWN", 3) \
  X(KW_OTHER, "OTHER", 4) \
  X(KW_ALECHAN, "ALECHAN", 6) \
  X(KW_CHANNELS, "CHANNELS", 8) \
  X(KW_ADD, "ADD", 9) \
  X(KW_DELETE, "DELETE", 10) \
  X(KW_CALL, "CALL", 11) \
  X(KW_CLEAR, "CLEAR", 12) \
  X(KW_HELP, "HELP", 13) \
  X(KW_SAVE, "SAVE", 16) \
  X(KW_KILL, "KILL", 17) \
  X(KW_NET, "NET", 18) \
  X(KW_SET, "SET", 19) \
  X(KW_GROUP, "GROUP", 20) \
  X(KW_EXIT, "EXIT", 168) \
  X(KW_AMD, "AMD", 169) \
  X(KW_MYADDRESS, "MYADDRESS", 170) \
  X(KW_OPTIONS, "OPTIONS", 171) \
  X(KW_LOAD, "LOAD", 172) \
  X(KW_MINCALLTIME, "MINCALLTIME", 174) \
  X(KW_MAXCALLTIME, "MAXCALLTIME", 175) \
  X(KW_SERRORS, "SERRORS", 176) \
  X(KW_SVOTES, "SVOTES", 177) \
  X(KW_FERRORS, "FERRORS", 178) \
  X(KW_FVOTES, "FVOTES", 179) \
  X(KW_DATABASE, "DATABASE", 180) \
  X(KW_CONFIG, "CONFIG", 181) \
  X(KW_STOP, "STOP", 182) \
  X(KW_START, "START", 183) \
  X(KW_SCANNING, "SCANNING", 184) \
  X(KW_RESET, "RESET", 185) \
  X(KW_INACTIVITY, "INACTIVITY", 186) \
  X(KW_LQA, "LQA", 187) \
  X(KW_SOUNDING, "SOUNDING", 189) \
  X(KW_ALLCALL, "ALLCALL", 191) \
  X(KW_ANYCALL, "ANYCALL", 192) \
  X(KW_SELECTIVE, "SELECTIVE", 193) \
  X(KW_GLOBAL, "GLOBAL", 194) \
  X(KW_LINKED, "LINKED", 195) \
  X(KW_STATUS, "STATUS", 196) \
  X(KW_KEYS, "KEYS", 197) \
  X(KW_ON, "ON", 198) \
  X(KW_OFF, "OFF", 199) \
  X(KW_MANUAL, "MANUAL", 201) \
  X(KW_ENABLE, "ENABLE", 203) \
  X(KW_DISABLE, "DISABLE", 204) \
  X(KW_SELF, "SELF", 207) \
  X(KW_DISPLAY, "DISPLAY", 208) \
  X(KW_E_SLASH_FIRST, "/E", 209) \
  X(KW_PTTD, "PTTD", 212) \
  X(KW_MOTD, "MOTD", 213) \
  X(KW_SCLC, "SCLC", 214) \
  X(KW_TNC, "TNC", 215) \
  X(KW_AFGAIN, "AFGAIN", 218) \
  X(KW_TRACE, "TRACE", 219) \
  X(KW_DATE, "DATE", 220) \
  X(KW_RETRIES, "RETRIES", 225) \
  X(KW_GTOR, "GTOR", 226) \
  X(KW_MARK, "MARK", 227) \
  X(KW_SPACE, "SPACE", 229) \
  X(KW_GMON, "GMON", 230) \
  X(KW_PACTOR, "PACTOR", 231) \
  X(KW_PLISTEN, "PLISTEN", 232) \
  X(KW_A_SLASH, "A/", 242) \
  X(KW_Z_SLASH, "Z/", 267) \
  X(KW_KISSEXIT, "KISSEXIT", 272) \
  X(KW_DISCONN, "DISCONN", 273) \
  X(KW_FORCE, "FORCE", 274) \
  X(KW_HOSTEXIT, "HOSTEXIT", 275) \
  X(KW_CMD, "CMD", 276) \
  X(KW_ESC, "ESC", 277) \
  X(KW_ENTER, "ENTER", 278) \
  X(KW_MSG, "MSG", 279) \
  X(KW_TIMEOUT, "TIMEOUT", 281) \
  X(KW_RESOUND, "RESOUND", 282) \
  X(KW_UPLOAD, "UPLOAD", 283) \
  X(KW_RXMODE, "RXMODE", 284) \
  X(KW_TXMODE, "TXMODE", 285) \
  X(KW_RXFREQ, "RXFREQ", 287) \
  X(KW_TXFREQ, "TXFREQ", 288) \
  X(KW_HALMSG, "HALMSG", 295) \
  X(KW_EXTMODEM, "EXTMODEM", 334) \
  X(KW_MODEM, "MODEM", 335) \
  X(KW_DCD, "DCD", 336) \
  X(KW_TXAL, "TXAL", 337) \
  X(KW_RXAL, "RXAL", 338) \
  X(KW_MXAL, "MXAL", 339) \
  X(KW_SCANGROUP, "SCANGROUP", 340) \
  X(KW_ANT, "ANT", 341) \
  X(KW_ATU, "ATU", 342) \
  X(KW_DTR, "DTR", 343) \
  X(KW_RTS, "RTS", 344) \
  X(KW_ASTART, "ASTART", 345) \
  X(KW_ASTOP, "ASTOP", 346) \
  X(KW_BYPASS, "BYPASS", 347) \
  X(KW_LDG, "LDG", 348) \
  X(KW_FREQ, "FREQ", 379) \
  X(KW_DBMARQ, "DBMARQ", 380) \
  X(KW_DBMFTP, "DBMFTP", 381) \
  X(KW_DTMARQ, "DTMARQ", 382) \
  X(KW_1052ARQ, "1052ARQ", 383) \
  X(KW_RADCMD, "RADCMD", 388) \
  X(KW_HEXRADCMD, "HEXRADCMD", 389) \
  X(KW_TRANSMIT, "TRANSMIT", 390) \
  X(KW_LF1, "LF1", 391) \
  X(KW_CR1, "CR1", 392) \
  X(KW_LF2, "LF2", 393) \
  X(KW_CR2, "CR2", 394) \
  X(KW_LFCR, "LFCR", 395) \
  X(KW_MACRO, "MACRO", 396) \
  X(KW_DELAY, "DELAY", 397) \

// MmiWord gives each keyword code a name, so a handler compares a looked-up code with KW_CALL
// rather than with a bare number. The codes are not contiguous (2, 3, 4, 6, 8, and on up to 397),
// so they cannot index an array directly. Code 0 and code 190 appear in no row. The lookup in
// command/keywords.cpp returns 0 for no match and MMI_AMBIGUOUS (190) for several matches, so a
// row given either code could never be told apart from those results.
enum MmiWord : int {
// Each X row expands to "NAME = CODE,", and the keyword text is dropped. For example, X(KW_QUIT,
// "QUIT", 2) becomes KW_QUIT = 2. The trailing comma after the last row is legal in an enum. The
// macro is undefined right after use, so another expansion of the same list can use the name
// again.
#define VESK_KEYWORD_ENUM(name, text, code) name = code,
  // Every enumerator takes its value from its own row, so moving a row changes nothing here.
  // Changing a row's number moves the name to whichever keyword the table gives that number, and
  // the row-by-row test is meant to catch that.
  VESK_KEYWORD_CODES(VESK_KEYWORD_ENUM)
#undef VESK_KEYWORD_ENUM
};

}  // namespace vesk
