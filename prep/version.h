#pragma once

namespace qv::prep {

inline constexpr const char* kPrepVersion = "0.1";

}  // namespace qv::prep
