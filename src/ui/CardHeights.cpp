#include "ui/CardHeights.h"

#include <algorithm>

void CardHeights::reset(qsizetype count)
{
    m_heights.fill(-1, count);
    m_width = -1;
    m_estimate = -1;
}

void CardHeights::useWidth(int width)
{
    if (width == m_width)
        return;
    m_heights.fill(-1);
    m_width = width;
    m_estimate = -1;
}

int CardHeights::height(qsizetype row, int width, const Measure &measure)
{
    useWidth(width);
    int &known = m_heights[row];
    if (known < 0)
        known = measure(row, width);
    return known;
}

int CardHeights::layoutHeight(qsizetype row, int width, const Measure &measure)
{
    useWidth(width);
    if (const int known = m_heights.at(row); known >= 0)
        return known;
    if (m_estimate < 0) {
        // Cards spread over the list, so that a list whose first cards are short is not laid out
        // too short; the estimate stays for the width, so what is laid out does not move as more
        // are measured.
        const qsizetype count = m_heights.size();
        const qsizetype sample = std::min(count, kSample);
        qint64 total = 0;
        for (qsizetype i = 0; i < sample; ++i)
            total += height(i * count / sample, width, measure);
        m_estimate = sample > 0 ? int((total + sample / 2) / sample) : 0;
        if (const int known = m_heights.at(row); known >= 0)
            return known;
    }
    return m_estimate;
}

void CardHeights::setEstimate(int width, int estimate)
{
    useWidth(width);
    m_estimate = estimate;
}

bool CardHeights::isMeasured(qsizetype row, int width) const
{
    return width == m_width && row >= 0 && row < m_heights.size() && m_heights.at(row) >= 0;
}

qsizetype CardHeights::measured() const
{
    return std::count_if(m_heights.cbegin(), m_heights.cend(), [](int height) { return height >= 0; });
}
