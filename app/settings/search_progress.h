// How far a device search has come over all its ports, as the search dialog shows it: the line setting and
// the address each port is at, one share for the whole search, and an estimate of the time left.
#pragma once

#include <QString>
#include <chrono>
#include <vector>

#include "device_search.h"

namespace qav::settings {

class SearchProgress {
public:
    explicit SearchProgress(const SearchOptions& options);

    void Update(std::size_t port, const SearchPosition& position);

    // The share of the whole search done, 0 to 1: every port weighs alike.
    double Share() const;
    // One line per port being searched: "ttyS0: настройка 2 из 4 (19200 8 Нет 2 150 RTU), адрес 17 из 247".
    QString PositionText() const;
    // "Осталось около 3 мин 20 с" from the time the search has run and the share done; "Осталось: оценка..."
    // while too little is done to tell.
    QString TimeLeftText(std::chrono::milliseconds elapsed) const;

private:
    std::vector<QString> ports_;
    std::vector<SearchStep> steps_;
    int32_t firstAddress_;
    int32_t lastAddress_;
    std::vector<SearchPosition> positions_;
};

}  // namespace qav::settings
