// Painting the treemap of "What fills" with 10 000 rectangles (100 folders of 99 files each, nested),
// against filling the same number of plain rectangles into the same image: the ratio shows what the
// treemap adds to the least a painter does. The layout's cost is measured apart, with the paint.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "ui/usage/treemap_view.h"
#include "ui/usage/usage_tree_model.h"

namespace quarvelin {
namespace {

constexpr std::uint32_t kFolders = 100;
constexpr int kFilesEach = 99;
constexpr QSize kMapSize(1280, 800);

// A drive folder with 100 folders of 99 files, their sizes spread log-normally (few tiny ones, so
// that each file gets a rectangle of at least a pixel).
void FillModel(UsageTreeModel& model) {
  std::mt19937_64 random(42);
  std::lognormal_distribution<double> size(14, 0.6);
  model.Reset("/data", 0);
  std::vector<UsageEntry> folders;
  std::vector<std::vector<UsageEntry>> files(kFolders);
  for (std::uint32_t folder = 0; folder < kFolders; ++folder) {
    UsageTotals totals;
    for (int file = 0; file < kFilesEach; ++file) {
      const auto bytes = static_cast<std::uint64_t>(size(random)) + 1;
      files[folder].push_back({UsageEntryKind::kFile, 0, 0, {bytes, bytes, 1}, "file-" + std::to_string(file)});
      totals += files[folder].back().totals;
    }
    folders.push_back({UsageEntryKind::kFolder, kHasEntries, folder + 1, totals, "folder-" + std::to_string(folder)});
  }
  std::sort(folders.begin(), folders.end(),
            [](const UsageEntry& a, const UsageEntry& b) { return a.totals.bytes > b.totals.bytes; });
  model.SetListing(0, 0, folders);
  for (std::uint32_t folder = 0; folder < kFolders; ++folder) model.SetListing(folder + 1, 0, files[folder]);
}

struct Scene {
  UsageTreeModel model;
  QItemSelectionModel selection{&model};
  TreemapView map;
  QImage image{kMapSize, QImage::Format_ARGB32_Premultiplied};

  Scene() {
    FillModel(model);
    map.SetModel(&model, &selection);
    map.resize(kMapSize);
    map.SetRoot(model.RootIndex());
  }
  void Paint() { map.render(&image); }
};

// The floor: the same number of rectangles filled and framed, nothing else.
void PaintPlainRectangles(QImage& image, const std::vector<QRect>& rects) {
  QPainter painter(&image);
  for (const QRect& rect : rects) {
    painter.fillRect(rect, QColor(200, 220, 240));
    painter.setPen(QColor(150, 170, 190));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

std::vector<QRect> GridOf(int count) {
  std::vector<QRect> rects;
  const int columns = 125;
  const int width = kMapSize.width() / columns;
  const int height = kMapSize.height() / (count / columns);
  for (int i = 0; i < count; ++i) rects.emplace_back((i % columns) * width, (i / columns) * height, width, height);
  return rects;
}

// The thread's processor time per round, which other programs on a busy machine do not inflate.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
double SecondsOf(int rounds, Work work) {
  const double start = ThreadSeconds();
  for (int i = 0; i < rounds; ++i) work();
  return (ThreadSeconds() - start) / rounds;
}

// A paint of the laid-out map (as after an expose); "ms" of processor time per paint, "ratio" over
// the plain floor's.
void BM_TreemapPaint10k(benchmark::State& state) {
  Scene scene;
  scene.Paint();
  const int tiles = scene.map.TileCount();
  for (auto _ : state) scene.Paint();
  const std::vector<QRect> plain = GridOf(tiles);
  constexpr int kRounds = 20;
  const double map = SecondsOf(kRounds, [&] { scene.Paint(); });
  const double floor = SecondsOf(kRounds, [&] { PaintPlainRectangles(scene.image, plain); });
  state.counters["tiles"] = tiles;
  state.counters["ms"] = map * 1000;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["ratio"] = map / floor;
}
BENCHMARK(BM_TreemapPaint10k)->Unit(benchmark::kMillisecond);

// A paint after the model changed: laid out again, then painted.
void BM_TreemapLayoutAndPaint10k(benchmark::State& state) {
  Scene scene;
  scene.Paint();
  const auto relayOutAndPaint = [&] {
    scene.map.SetRoot(scene.model.RootIndex());
    scene.Paint();
  };
  for (auto _ : state) relayOutAndPaint();
  const std::vector<QRect> plain = GridOf(scene.map.TileCount());
  constexpr int kRounds = 20;
  const double map = SecondsOf(kRounds, relayOutAndPaint);
  const double floor = SecondsOf(kRounds, [&] { PaintPlainRectangles(scene.image, plain); });
  state.counters["tiles"] = scene.map.TileCount();
  state.counters["ms"] = map * 1000;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["ratio"] = map / floor;
}
BENCHMARK(BM_TreemapLayoutAndPaint10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvelin
