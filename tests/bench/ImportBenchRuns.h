#pragma once
// What the import benchmarks share: the sheets' sizes, repetitions and engines taken from the
// command line (--rows=1000,10000 --reps=3 --engines=sqlite,pgsql), and the median of the runs.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace benchruns {

struct Options {
    QList<int> rows;
    int reps = 3;
    QStringList engines{QStringLiteral("sqlite"), QStringLiteral("pgsql")};
};

inline Options parse(int argc, char **argv, QList<int> defaultRows)
{
    Options o;
    o.rows = std::move(defaultRows);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            o.rows.clear();
            for (const QByteArray &part : QByteArray(argv[i] + 7).split(','))
                if (part.toInt() > 0)
                    o.rows << part.toInt();
        } else if (std::strncmp(argv[i], "--reps=", 7) == 0) {
            o.reps = std::max(1, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--engines=", 10) == 0) {
            o.engines = QString::fromLatin1(argv[i] + 10).split(QLatin1Char(','));
        }
    }
    return o;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace benchruns
