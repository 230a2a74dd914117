/*
 * Every operation here keeps the runs' rules. Appends merge a piece into the last run when
 * attributes match, and slices find their end runs by binary search over run ends and clip them.
 * Each attribute change walks the runs once, merging runs that come out equal. Slices of a text no
 * longer needed cut its runs in place.
 */
#include "rendering/StyledText.h"

#include <algorithm>
#include <utility>

namespace kestrevale {

// An empty text gets no run, since a run of length zero is not allowed.
StyledText::StyledText(const QString &text, const StyledAttributes &attributes) {
    // Shares the text rather than copying it.
    if (text.isEmpty())
        return;
    text_ = text;
    runs_.append(StyledRun{0, text.size(), attributes});
}

void StyledText::reserve(qsizetype runs, qsizetype characters) {
    runs_.reserve(runs);
    text_.reserve(characters);
}

void StyledText::append(QStringView text, const StyledAttributes &attributes) {
    if (text.isEmpty())
        return;
    // Appending "ab" then "cd" with equal attributes gives one run {0, 4}.
    if (!runs_.isEmpty() && runs_.last().attributes == attributes)
        runs_.last().length += text.size();
    else
        runs_.append(StyledRun{text_.size(), text.size(), attributes});
    text_.append(text);
}

void StyledText::append(const StyledText &other) {
    append(other, 0, -1);
}

void StyledText::append(const StyledText &other, qsizetype start, qsizetype length) {
    // Appending to itself would read these runs and characters while growing them, so a copy is
    // read instead.
    if (&other == this) {
        const StyledText copy = other;
        append(copy, start, length);
        return;
    }
    // For a text of 10 units, start 8 with length 5 ends at 10, and a negative length runs to the
    // end.
    start = std::clamp<qsizetype>(start, 0, other.text_.size());
    const qsizetype end = length < 0
                              ? other.text_.size()
                              : std::clamp<qsizetype>(start + length, start, other.text_.size());
    if (start == end)
        return;
    const qsizetype first = other.runIndexAt(start);
    if (runs_.isEmpty()) {
        // A slice of runs that already cover their text exactly, with no equal neighbours: taken
        // as they are, one copy of the text and of each run, rather than merged run by run.
        text_ = other.text_.mid(start, end - start);
        const qsizetype last =
            end == other.text_.size() ? other.runs_.size() - 1 : other.runIndexAt(end - 1);
        runs_.reserve(last - first + 1);
        for (qsizetype index = first; index <= last; ++index) {
            const StyledRun &run = other.runs_.at(index);
            // Runs {0, 5} and {5, 5} cut to [3, 7) become {0, 2} and {2, 2}.
            const qsizetype from = std::max(run.start, start);
            const qsizetype to = std::min(run.end(), end);
            runs_.append(StyledRun{from - start, to - from, run.attributes});
        }
        return;
    }
    // Pieces go through the text append, so the first one merges into this text's last run when
    // their attributes are equal.
    for (qsizetype index = first; index >= 0 && index < other.runs_.size(); ++index) {
        const StyledRun &run = other.runs_.at(index);
        if (run.start >= end)
            break;
        const qsizetype from = std::max(run.start, start);
        const qsizetype to = std::min(run.end(), end);
        append(QStringView(other.text_).mid(from, to - from), run.attributes);
    }
}

qsizetype StyledText::runIndexAt(qsizetype position) const {
    // The first run ending after position holds it: with run ends 5 and 10, position 5 gives index
    // 1 and position 10 gives -1.
    const auto found =
        std::upper_bound(runs_.cbegin(), runs_.cend(), position,
                         [](qsizetype value, const StyledRun &run) { return value < run.end(); });
    return found == runs_.cend() ? -1 : found - runs_.cbegin();
}

StyledText StyledText::mid(qsizetype start, qsizetype length) const & {
    StyledText result;
    result.append(*this, start, length);
    return result;
}

StyledText StyledText::mid(qsizetype start, qsizetype length) && {
    // Removing from a run list shared with another text would copy it anyway, so the copying slice
    // is used.
    if (!runs_.isDetached())
        return std::as_const(*this).mid(start, length);
    start = std::clamp<qsizetype>(start, 0, text_.size());
    const qsizetype end =
        length < 0 ? text_.size() : std::clamp<qsizetype>(start + length, start, text_.size());
    if (start == end)
        return {};
    // The whole text is handed over as it is.
    if (start == 0 && end == text_.size())
        return std::move(*this);
    const qsizetype first = runIndexAt(start);
    const qsizetype last = end == text_.size() ? runs_.size() - 1 : runIndexAt(end - 1);
    // Trailing runs go first, so that removing the leading ones cannot shift the index `last`
    // names.
    runs_.remove(last + 1, runs_.size() - last - 1);
    runs_.remove(0, first);
    for (StyledRun &run : runs_) {
        const qsizetype from = std::max(run.start, start);
        const qsizetype to = std::min(run.end(), end);
        run.start = from - start;
        run.length = to - from;
    }
    text_ = text_.mid(start, end - start);
    return std::move(*this);
}

StyledAttributes StyledText::attributesAt(qsizetype position) const {
    if (position < 0 || position >= text_.size())
        return {};
    // The runs cover the text, so the search finds a run here.
    return runs_.at(runIndexAt(position)).attributes;
}

void StyledText::updateAttributes(qsizetype start, qsizetype length,
                                  const std::function<void(StyledAttributes &)> &change) {
    updateAttributesInRanges({{start, length}}, [&change](qsizetype, StyledAttributes &attributes) {
        change(attributes);
    });
}

void StyledText::updateEveryRun(const std::function<void(StyledAttributes &)> &change) {
    // Runs that come out equal are merged as they are changed, the kept ones moved down.
    qsizetype kept = 0;
    for (qsizetype index = 0; index < runs_.size(); ++index) {
        StyledRun &run = runs_[index];
        change(run.attributes);
        // Bold, plain, bold with bold cleared fold into one run of the summed length.
        if (kept > 0 && runs_[kept - 1].attributes == run.attributes) {
            runs_[kept - 1].length += run.length;
            continue;
        }
        if (kept != index)
            runs_[kept] = std::move(run);
        ++kept;
    }
    // Drops the slots left behind by merged runs.
    runs_.resize(kept);
}

void StyledText::updateAttributesInRanges(
    const QList<std::pair<qsizetype, qsizetype>> &ranges,
    const std::function<void(qsizetype range, StyledAttributes &)> &change) {
    QList<StyledRun> updated;
    // Room for a range inside one run: its own run and the rest of the run it ends in.
    updated.reserve(runs_.size() + 2 * ranges.size());
    const auto add = [&](qsizetype start, qsizetype end, StyledAttributes attributes) {
        // Merging keeps neighbours distinct where a change makes a run equal to the one before it.
        if (!updated.isEmpty() && updated.last().attributes == attributes)
            updated.last().length += end - start;
        else
            updated.append(StyledRun{start, end - start, std::move(attributes)});
    };
    qsizetype run = 0;
    qsizetype cursor = 0;
    // Takes the runs over [cursor, to), changed for the range of that index when it is not -1.
    const auto take = [&](qsizetype to, qsizetype range) {
        while (cursor < to) {
            const StyledRun &current = runs_.at(run);
            // A piece stops at its run's end or at `to`, which splits a run at a range's ends.
            const qsizetype end = std::min(current.end(), to);
            if (range < 0) {
                add(cursor, end, current.attributes);
            } else {
                StyledAttributes attributes = current.attributes;
                change(range, attributes);
                add(cursor, end, std::move(attributes));
            }
            cursor = end;
            // A split inside a run leaves `run` on it for the next piece.
            if (cursor == current.end())
                ++run;
        }
    };
    for (qsizetype index = 0; index < ranges.size(); ++index) {
        // Start clamps to the cursor, so ranges (2, 3) and (4, 2) give [2, 5) and [5, 7); a
        // negative length gives an empty range.
        const qsizetype start = std::clamp<qsizetype>(ranges.at(index).first, cursor, text_.size());
        const qsizetype end = std::clamp<qsizetype>(
            start + std::max<qsizetype>(ranges.at(index).second, 0), start, text_.size());
        take(start, -1);
        take(end, index);
    }
    take(text_.size(), -1);
    runs_ = std::move(updated);
}

} // namespace kestrevale
