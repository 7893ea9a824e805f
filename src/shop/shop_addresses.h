// SPDX-License-Identifier: MIT
// The shop's addresses: each is the shop's base address followed by one of these paths.
#pragma once

namespace kavri {

inline constexpr const char* kLoginPath = "/j_spring_security_check";
inline constexpr const char* kSessionCheckPath = "/ItemListStart.action";
// Followed by the page number, 0 to 19.
inline constexpr const char* kOrderListPath = "/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=";
inline constexpr const char* kOrderDetailPath = "/CustomerInfoOrdersDetailTracking.action";

}  // namespace kavri
