// How a command ends early: a usage error (exit status 2) or a failure of the relay, the link or a file
// (exit status 1). The text is the message printed on standard error.
#pragma once

#include <QString>

namespace qav::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct UsageError {
    QString text;
};

struct Failure {
    QString text;
};

}  // namespace qav::cli
