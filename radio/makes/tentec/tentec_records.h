// The Ten-Tec radios' records. A record holds what only the family's operations read; the rows of
// its types (tentec_types.cpp, the one file that includes this) point to them.
#pragma once

#include "radio/makes/tentec/tentec_record.h"

namespace vesk {

inline constexpr TenTecRecord kTenTecTt516{.set = TenTecSet::Tt516};
inline constexpr TenTecRecord kTenTecTt538{.set = TenTecSet::Tt538};
inline constexpr TenTecRecord kTenTecTt550{.set = TenTecSet::Tt550};
inline constexpr TenTecRecord kTenTecTt550Ma{.set = TenTecSet::Tt550Ma};
inline constexpr TenTecRecord kTenTecTt585{.set = TenTecSet::Tt585};
inline constexpr TenTecRecord kTenTecRx320{.set = TenTecSet::Rx320};
inline constexpr TenTecRecord kTenTecRx330{.set = TenTecSet::Rx330};
inline constexpr TenTecRecord kTenTecRx331{.set = TenTecSet::Rx331};
inline constexpr TenTecRecord kTenTecRx340{.set = TenTecSet::Rx340};
inline constexpr TenTecRecord kTenTecRx350{.set = TenTecSet::Rx350};
inline constexpr TenTecRecord kTenTecTt588Rad{.set = TenTecSet::Tt588Radio};
inline constexpr TenTecRecord kTenTecTt588Rem{.set = TenTecSet::Tt588Remote};

}  // namespace vesk
