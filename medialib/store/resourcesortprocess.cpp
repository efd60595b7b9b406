#include "medialib/store/resourcesortprocess.h"

#include "medialib/store/ichinesestringhelper.h"
#include "medialib/store/resource.h"

#include <QThread>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Threads that share the work on a long list (the calling one included).
int workerCount(int items, int minimumSlice)
{
    return qBound(1, qMin(QThread::idealThreadCount(), 8), qMax(1, items / minimumSlice));
}

// The grid's quicksort of order, with the parts left after each step shared
// out to several threads: every part is sorted exactly as the sequential
// sort sorts it, so the result is the same. lessThan must answer from
// several threads at once.
template <typename LessThan>
void sortInParallel(QVector<int> &order, LessThan lessThan)
{
    const int smallPart = 4096;
    const int threads = workerCount(order.size(), smallPart);
    if (threads < 2) {
        IChineseStringHelper::sort(order, lessThan);
        return;
    }
    int *items = order.data();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> parts{{0, order.size()}};
    int busy = 0;
    auto work = [&] {
        LessThan compare = lessThan;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !parts.empty() || busy == 0; });
            if (parts.empty())
                return;
            const std::pair<int, int> part = parts.back();
            parts.pop_back();
            ++busy;
            lock.unlock();
            int pivot = -1;
            if (part.second - part.first <= smallPart)
                IChineseStringHelper::sortRange(items, part.first, part.second, compare);
            else
                pivot = IChineseStringHelper::partitionRange(items, part.first, part.second, compare);
            lock.lock();
            --busy;
            if (pivot >= 0) {
                parts.emplace_back(part.first, pivot);
                parts.emplace_back(pivot + 1, part.second);
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    try {
        for (int i = 1; i < threads; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads: the parts are shared among those there are.
    }
    work();
    for (std::thread &worker : workers)
        worker.join();
}

// Every order reads each resource's key once per sort (a size is a
// file-system query, a name is prepared for comparing, a date is read from
// its stored text) and then sorts the resources' indices with the quicksort
// of the grid, by a comparison that answers as the one on the resources
// themselves would. Orders whose comparison may be asked from several
// threads at once share the sorting out.
template <typename LessThan>
IResourcePtrList sortIndices(const IResourcePtrList &resources, LessThan lessThan, bool parallel)
{
    QVector<int> order(resources.size());
    std::iota(order.begin(), order.end(), 0);
    if (parallel)
        sortInParallel(order, lessThan);
    else
        IChineseStringHelper::sort(order, lessThan);
    IResourcePtrList sorted;
    sorted.reserve(order.size());
    for (int index : qAsConst(order))
        sorted.append(resources.at(index));
    return sorted;
}

qint64 sizeKey(const IResourcePtr &resource)
{
    return resource ? qMax<qint64>(0, resource->fileSize()) : 0;
}

// Runs work(slice, begin, end) over [0, count) cut into slices, one per
// thread (the calling one included) on a long list.
template <typename Work>
void forSlices(int count, int minimumSlice, Work work)
{
    const int threads = workerCount(count, minimumSlice);
    auto run = [&](int slice) {
        work(slice, int(qint64(count) * slice / threads), int(qint64(count) * (slice + 1) / threads));
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads - 1));
    for (int slice = 1; slice < threads; ++slice) {
        try {
            workers.emplace_back(run, slice);
        } catch (const std::system_error &) {
            run(slice); // no thread to be had: this one does it
        }
    }
    run(0);
    for (std::thread &worker : workers)
        worker.join();
}

// The size orders: every file asked once per sort, as the sort starts. On a
// long list most of the time is the file system's, so the store's own
// resources (whose size is one stat of their path) are asked from several
// threads at once; any other kind is asked here.
QVector<qint64> fileSizes(const IResourcePtrList &resources)
{
    const int count = resources.size();
    QVector<qint64> sizes(count);
    qint64 *out = sizes.data();
    QVector<int> shared;
    shared.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (qobject_cast<const Resource *>(resources.at(i).data()))
            shared.append(i);
        else
            out[i] = sizeKey(resources.at(i));
    }
    forSlices(shared.size(), 2048, [&](int, int begin, int end) {
        for (int k = begin; k < end; ++k)
            out[shared.at(k)] = sizeKey(resources.at(shared.at(k)));
    });
    return sizes;
}

template <typename LessThan>
IResourcePtrList sortBySize(const IResourcePtrList &resources, LessThan lessThan)
{
    if (resources.isEmpty())
        return resources;
    const QVector<qint64> sizes = fileSizes(resources);
    return sortIndices(
        resources, [&](int a, int b) { return lessThan(sizes.at(a), sizes.at(b)); }, true);
}

// The name orders: every lower-cased name prepared once, a long list in
// parts by several threads.
template <typename LessThan>
IResourcePtrList sortByName(const IResourcePtrList &resources, LessThan lessThan)
{
    if (resources.isEmpty())
        return resources;
    const int count = resources.size();
    QVector<QString> names;
    names.reserve(count);
    for (const IResourcePtr &resource : resources)
        names.append(resource ? resource->name() : QString());
    std::vector<IChineseStringHelper::SortKeys> parts(size_t(workerCount(count, 4096)));
    // Where each name's key is: its part and its index there.
    std::vector<const IChineseStringHelper::SortKeys *> partOf(size_t(count), nullptr);
    std::vector<int> indexIn(size_t(count), 0);
    forSlices(count, 4096, [&](int slice, int begin, int end) {
        IChineseStringHelper::SortKeys &part = parts[size_t(slice)];
        part.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            partOf[size_t(i)] = &part;
            indexIn[size_t(i)] = part.add(names.at(i).toLower());
        }
    });
    return sortIndices(
        resources,
        [&](int a, int b) {
            return lessThan(IChineseStringHelper::SortKeys::compare(
                *partOf[size_t(a)], indexIn[size_t(a)], *partOf[size_t(b)], indexIn[size_t(b)]));
        },
        true);
}

QDateTime dateKey(const IResourcePtr &resource)
{
    return resource ? resource->addDate() : QDateTime();
}

// The date orders. Turning the stored text into a local date and time asks
// the system's time zone rules for every row, which costs more than the rest
// of the sort. The text the store writes (yyyy-MM-ddTHH:mm:ss.zzz, local
// time) is read directly instead: in an hour with no change of the clocks
// from a day before to a day after it, every time has the hour's offset from
// UTC, so two such times compare as QDateTime compares them. Every other row
// (other texts, other values, hours near a change of the clocks) is
// compared through addDate() itself.
class DateKeys
{
public:
    explicit DateKeys(const IResourcePtrList &resources);
    // Whether row a's date is earlier than row b's, as QDateTime says.
    bool earlier(int a, int b);

private:
    enum Kind { Text, Invalid, Date };
    struct Row
    {
        Kind kind;
        qint64 local; // Text: milliseconds of the local date and time
        qint64 utc;   // Text: the same less the hour's offset
    };
    const QDateTime &date(int row);
    // The offset from UTC, in milliseconds, of the local hour that starts at
    // hourStart; false when the clocks change near it.
    bool steadyOffset(qint64 hourStart, qint64 &offset);
    // The offset of one local time; false where that time does not exist.
    bool offsetAt(qint64 local, qint64 &offset);

    static constexpr qint64 kHour = 3600 * 1000;
    static constexpr qint64 kDay = 24 * kHour;

    const IResourcePtrList &mResources;
    std::unordered_map<qint64, std::pair<bool, qint64>> mSteady;
    std::unordered_map<qint64, std::pair<bool, qint64>> mOffsets;
    std::vector<Row> mRows;
    std::vector<QDateTime> mDates; // made on first use
    std::vector<bool> mMade;
};

// Reads text of exactly the stored form into the local milliseconds since
// the start of the Julian day count; false for anything else.
bool parseStoredDate(const QString &text, QDate &date, int &msecsOfDay)
{
    static const char pattern[] = "0000-00-00T00:00:00.000";
    if (text.size() != int(sizeof(pattern)) - 1)
        return false;
    int fields[7] = {0, 0, 0, 0, 0, 0, 0};
    int field = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (pattern[i] == '0') {
            if (c < '0' || c > '9')
                return false;
            fields[field] = fields[field] * 10 + (c - '0');
        } else if (c != ushort(pattern[i])) {
            return false;
        } else {
            ++field;
        }
    }
    // Hour 24 and out-of-range fields are left to the full reading.
    if (fields[3] > 23 || fields[4] > 59 || fields[5] > 59 || !QDate::isValid(fields[0], fields[1], fields[2]))
        return false;
    date = QDate(fields[0], fields[1], fields[2]);
    msecsOfDay = ((fields[3] * 60 + fields[4]) * 60 + fields[5]) * 1000 + fields[6];
    return true;
}

DateKeys::DateKeys(const IResourcePtrList &resources)
    : mResources(resources), mRows(size_t(resources.size())), mDates(size_t(resources.size())),
      mMade(size_t(resources.size()), false)
{
    QString text;
    for (int i = 0; i < resources.size(); ++i) {
        Row &row = mRows[size_t(i)];
        const auto *stored = qobject_cast<const Resource *>(resources.at(i).data());
        QDate localDate;
        int msecsOfDay = 0;
        if (stored && stored->storedAddDateText(text)
            && parseStoredDate(text, localDate, msecsOfDay)) {
            row.local = localDate.toJulianDay() * kDay + msecsOfDay;
            qint64 offset = 0;
            if (steadyOffset(row.local - msecsOfDay % kHour, offset)) {
                row.kind = Text;
                row.utc = row.local - offset;
                continue;
            }
        }
        row.kind = date(i).isValid() ? Date : Invalid;
    }
}

bool DateKeys::steadyOffset(qint64 hourStart, qint64 &offset)
{
    // The hour's offset holds for all of it when the clocks do not change
    // from a day before it to a day after it: then no local time in it is
    // skipped or repeated. (No time zone changes its clocks twice within a
    // day.)
    auto known = mSteady.find(hourStart);
    if (known == mSteady.end()) {
        qint64 first = 0;
        bool steady = offsetAt(hourStart, first);
        for (qint64 at : {hourStart - kDay - kHour, hourStart + kHour, hourStart + kDay + kHour}) {
            qint64 other = 0;
            steady = steady && offsetAt(at, other) && other == first;
        }
        known = mSteady.emplace(hourStart, std::make_pair(steady, first)).first;
    }
    offset = known->second.second;
    return known->second.first;
}

bool DateKeys::offsetAt(qint64 local, qint64 &offset)
{
    auto known = mOffsets.find(local);
    if (known == mOffsets.end()) {
        const QDateTime at(QDate::fromJulianDay(local / kDay),
                           QTime::fromMSecsSinceStartOfDay(int(local % kDay)));
        known = mOffsets.emplace(local, std::make_pair(at.isValid(), qint64(at.offsetFromUtc()) * 1000))
                    .first;
    }
    offset = known->second.second;
    return known->second.first;
}

const QDateTime &DateKeys::date(int row)
{
    if (!mMade[size_t(row)]) {
        mDates[size_t(row)] = dateKey(mResources.at(row));
        mMade[size_t(row)] = true;
    }
    return mDates[size_t(row)];
}

bool DateKeys::earlier(int a, int b)
{
    const Row &first = mRows[size_t(a)];
    const Row &second = mRows[size_t(b)];
    // QDateTime puts every invalid date before every valid one.
    if (first.kind == Invalid)
        return second.kind != Invalid;
    if (second.kind == Invalid)
        return false;
    if (first.kind == Text && second.kind == Text) {
        // QDateTime compares local times of one daylight-saving state as
        // local times, others in UTC; where both orders agree (always, for
        // times in steady hours) either is its answer.
        const qint64 local = first.local - second.local;
        const qint64 utc = first.utc - second.utc;
        if ((local < 0) == (utc < 0) && (local == 0) == (utc == 0))
            return local < 0;
    }
    return date(a) < date(b);
}

template <typename LessThan>
IResourcePtrList sortByDate(const IResourcePtrList &resources, LessThan lessThan)
{
    if (resources.isEmpty())
        return resources;
    DateKeys keys(resources);
    // Dates of other forms are read on first use: one thread only.
    return sortIndices(
        resources, [&](int a, int b) { return lessThan(keys, a, b); }, false);
}

} // namespace

IResourcePtrList ResourceSortProcess::sortResources(const IResourcePtrList &resources)
{
    return resources;
}

IResourcePtrList ResourceSortProcessFileSizeBigToSmall::sortResources(
    const IResourcePtrList &resources)
{
    return sortBySize(resources, [](qint64 a, qint64 b) { return a > b; });
}

IResourcePtrList ResourceSortProcessFileSizeSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortBySize(resources, [](qint64 a, qint64 b) { return a < b; });
}

IResourcePtrList ResourceSortProcessFileNameBigToSmall::sortResources(
    const IResourcePtrList &resources)
{
    return sortByName(resources, [](int r) { return r > 0; });
}

IResourcePtrList ResourceSortProcessFileNameSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortByName(resources, [](int r) { return r < 0; });
}

IResourcePtrList ResourceSortProcessCreateDateBigToSmall::sortResources(
    const IResourcePtrList &resources)
{
    return sortByDate(resources, [](DateKeys &keys, int a, int b) { return keys.earlier(b, a); });
}

IResourcePtrList ResourceSortProcessCreateDateSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortByDate(resources, [](DateKeys &keys, int a, int b) { return keys.earlier(a, b); });
}
