/*
 * Keeps the latest position reported for each searched port and turns those positions into the
 * search dialog's progress texts. The positions start default-constructed, one per port in the
 * order of options.ports, and Update replaces them as ports report. Share averages their shares,
 * and TimeLeftText scales the elapsed time by that average.
 */
#include "search_progress.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace qav::settings {

namespace {

// Below this share the rate of the first addresses says little about the rest.
constexpr double kEstimateFrom = 0.01;

}  // namespace

// lastAddress_ is raised to firstAddress_ when given lower, so the "адрес N из M" line never shows
// an end below the start.
SearchProgress::SearchProgress(const SearchOptions& options)
    : ports_(options.ports),
      steps_(options.steps),
      firstAddress_(options.firstAddress),
      lastAddress_(std::max(options.lastAddress, options.firstAddress)),
      positions_(options.ports.size()) {}

void SearchProgress::Update(std::size_t port, const SearchPosition& position) {
    // A port index past the list is ignored, so the vector never grows beyond the ports given at
    // construction.
    if (port < positions_.size()) {
        positions_[port] = position;
    }
}

// With no ports the search counts as complete, so TimeLeftText returns an empty text.
double SearchProgress::Share() const {
    if (positions_.empty()) {
        return 1.0;
    }
    double sum = 0.0;
    for (const SearchPosition& p : positions_) {
        sum += std::clamp(p.share, 0.0, 1.0);
    }
    return sum / static_cast<double>(positions_.size());
}

QString SearchProgress::PositionText() const {
    QStringList lines;
    for (std::size_t k = 0; k < positions_.size(); ++k) {
        const SearchPosition& p = positions_[k];
        // A step index at or past the number of steps marks a port that is done or passed over.
        // Address 0 marks one that has not started. Neither gets a line.
        if (p.step >= steps_.size() || p.address == 0) {
            continue;  // done, passed over, or not started
        }
        lines << QStringLiteral("%1: настройка %2 из %3 (%4), адрес %5 из %6")
                     .arg(ports_[k])
                     .arg(p.step + 1)
                     .arg(steps_.size())
                     .arg(StepSettingsText(steps_[p.step]))
                     .arg(p.address)
                     .arg(lastAddress_);
    }
    return lines.join(QLatin1Char('\n'));
}

QString SearchProgress::TimeLeftText(std::chrono::milliseconds elapsed) const {
    const double share = Share();
    if (share >= 1.0) {
        return {};
    }
    if (share < kEstimateFrom || elapsed.count() <= 0) {
        return QStringLiteral("Осталось: оценка...");
    }
    // Time left = elapsed × (1 − share) / share. After 40000 ms at share 0.25: 40000 × 0.75 / 0.25
    // / 1000 = 120 s, shown as "Осталось около 2 мин 00 с". Rounding up, and the minimum of 1
    // below, keep a small remainder from reading 0 s.
    const auto seconds = static_cast<long long>(
        std::ceil(static_cast<double>(elapsed.count()) * (1.0 - share) / share / 1000.0));
    if (seconds < 60) {
        return QStringLiteral("Осталось около %1 с").arg(std::max(1LL, seconds));
    }
    return QStringLiteral("Осталось около %1 мин %2 с")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace qav::settings
