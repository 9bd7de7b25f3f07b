#pragma once

// Icon resources by their original numbers.
inline constexpr const char* kIconApplication = ":/icons/icon-128.png";
