// The relay's setting parameters, holding registers 150 to 246: for each its group, kind, factory default,
// limits, whether the operator may edit it, its name and its description. Fixed data; only the firmware row
// (230) takes its default and limits from the version the catalogue is made for.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qav::params {

// An integer row holds its value; a tenths row holds a value with one decimal, ten times it on the relay.
enum class ParamKind { Integer, Tenths };

inline constexpr int32_t kFirstParameter = 150;
inline constexpr int32_t kLastParameter = 246;
inline constexpr int32_t kParameterCount = kLastParameter - kFirstParameter + 1;
inline constexpr int32_t kFirmwareRegister = 230;

struct ParameterDef {
    int32_t reg;
    ParamKind kind;
    // In register units: tenths for the tenths rows.
    int32_t factory;
    int32_t min;
    int32_t max;
    bool editable;
    std::string_view name;         // UTF-8, "short name : title"
    std::string_view description;  // UTF-8, "\r\n" between lines; may be empty
};

// A contiguous run of registers shown under one heading.
struct ParameterGroup {
    std::string_view name;
    int32_t first;
    int32_t last;

    // Only the first group opens expanded.
    bool InitiallyExpanded() const { return first == kFirstParameter; }
};

class ParameterCatalogue {
public:
    explicit ParameterCatalogue(int32_t firmware);

    int32_t Firmware() const { return firmware_; }
    std::span<const ParameterGroup> Groups() const;
    // Every row in register order, which is also the order of the groups.
    std::span<const ParameterDef> Rows() const { return rows_; }
    std::span<const ParameterDef> RowsOf(const ParameterGroup& group) const;
    // Null outside 150 to 246.
    const ParameterDef* Find(int32_t reg) const;

private:
    int32_t firmware_;
    std::array<ParameterDef, kParameterCount> rows_;
};

// A tenths value as the relay keeps it: value × 10001 in single precision, truncated, then divided by 1000
// with truncation (4.0 → 40, 2.3 → 23, −10.0 → −100). Values beyond the 32-bit range are taken at its ends.
int32_t TenthsToRegister(float value);
// The register value of a tenths row as the value shown.
float RegisterToTenths(int32_t registerValue);

}  // namespace qav::params
