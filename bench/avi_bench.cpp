// AVI decode and encode speed beside the ffmpeg program doing the same work in the same run.
// Input: a 640 x 480, 300-frame MJPEG AVI made by ffmpeg. Decode: every frame through
// AVIStreamGetFrame into 24-bit rows. Encode: the decoded frames written again through a
// compressed stream, once with MJPEG and once with MPEG-4 part 2. Each benchmark reports
// frames per second and, as a counter, the ffmpeg program's frames per second for the same job:
// the same pixel formats, the same fixed quantiser and conversion flags, and both sides on one
// core (this process is pinned to the first core it may use, ffmpeg to the same core with one
// thread). Both sides are timed in processor time; ffmpeg's is what the program itself reports
// for its work (-benchmark), from after its start-up, its options and the opening of the files
// to the end of the job.
#include "platform/AviFile.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace vm;

namespace {

constexpr int kFrames = 300;
// The compression options' quality and the quantiser the writer makes of it (2 at 10000, 31 at 0).
constexpr uint32_t kQuality = 8000;
constexpr int kQuantiser = 2 + (10000 - int(kQuality)) * 29 / 10000;

// The core both sides run on.
std::string& Core()
{
  static std::string core = "0";
  return core;
}

// Runs an ffmpeg command line with -benchmark and returns the processor time (user and system)
// the program reports for its work; -1 when the report is missing.
double FfmpegWorkSeconds(const std::string& inputArgs, const std::string& outputArgs)
{
  const std::string cmd = "taskset -c " + Core() +
                          " ffmpeg -hide_banner -nostats -benchmark -y -threads 1 " + inputArgs +
                          " -threads 1 " + outputArgs + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p)
    return -1;
  double seconds = -1;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    double user = 0, system = 0;
    if (std::sscanf(line, "bench: utime=%lfs stime=%lfs", &user, &system) == 2)
      seconds = user + system;
  }
  if (::pclose(p) != 0)
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  return seconds;
}

struct TWork {
  std::string Dir;
  std::string Input;
  std::vector<std::vector<uint8_t>> Frames; // packed 24-bit bitmaps
  TWork()
  {
    std::string tmpl = (std::filesystem::temp_directory_path() / "avi_bench_XXXXXX").string();
    Dir = ::mkdtemp(tmpl.data());
    Input = Dir + "/in.avi";
    Run("ffmpeg -v error -y -f lavfi -i testsrc2=s=640x480:r=25 -frames:v 300 -c:v mjpeg -q:v 3 " +
        Input);
  }
  ~TWork() { std::system(("rm -rf '" + Dir + "'").c_str()); }
  // Runs a command; returns the processor time (user and system) it took, which other load
  // on the shared core does not inflate.
  static double Run(const std::string& cmd)
  {
    auto used = [] {
      rusage u{};
      getrusage(RUSAGE_CHILDREN, &u);
      return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double t0 = used();
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    return used() - t0;
  }
};

TWork& Work()
{
  static TWork w;
  return w;
}

void Decode(bool keep)
{
  PAVIFILE f = 0;
  PAVISTREAM s = 0;
  AVIFileOpen(&f, Work().Input, OF_READ);
  AVIFileGetStream(f, &s, streamtypeVIDEO, 0);
  const PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  for (int k = 0; k < kFrames; ++k) {
    const uint8_t* p = AVIStreamGetFrame(g, k);
    benchmark::DoNotOptimize(p);
    if (keep && p)
      Work().Frames.emplace_back(p, p + AVIStreamGetFrameSize(g));
  }
  AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
  AVIFileRelease(f);
}

void BM_DecodeMjpeg(benchmark::State& state)
{
  for (auto _ : state)
    Decode(false);
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  const double t = FfmpegWorkSeconds("-i " + Work().Input, "-f rawvideo -pix_fmt bgr24 /dev/null");
  state.counters["ffmpeg_fps"] = kFrames / t;
}

void Encode(FOURCC handler)
{
  const std::string out = Work().Dir + "/out.avi";
  PAVIFILE f = 0;
  AVIFileOpen(&f, out, OF_CREATE | OF_WRITE);
  TAVIStreamInfo info;
  info.Type = streamtypeVIDEO;
  info.Scale = 1;
  info.Rate = 25;
  info.Frame = {0, 0, 640, 480};
  PAVISTREAM raw = 0, comp = 0;
  AVIFileCreateStream(f, &raw, info);
  TAVICompressOptions o;
  o.Handler = handler;
  o.Quality = kQuality;
  AVIMakeCompressedStream(&comp, raw, &o);
  int k = 0;
  for (const auto& fr : Work().Frames) {
    AVIStreamSetFormat(comp, 0, fr.data(), 40);
    AVIStreamWrite(comp, k++, 1, fr.data() + 40, static_cast<int32_t>(fr.size() - 40),
                   AVIIF_KEYFRAME, nullptr, nullptr);
  }
  AVIStreamRelease(comp);
  AVIStreamRelease(raw);
  AVIFileRelease(f);
}

void BM_Encode(benchmark::State& state, FOURCC handler, const char* ffmpegArgs)
{
  if (Work().Frames.empty())
    Decode(true);
  for (auto _ : state)
    Encode(handler);
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  // The same frames as raw input to the ffmpeg program.
  const std::string raw = Work().Dir + "/frames.bgr";
  TWork::Run("ffmpeg -v error -y -i " + Work().Input + " -f rawvideo -pix_fmt bgr24 " + raw);
  const double t =
      FfmpegWorkSeconds("-f rawvideo -pix_fmt bgr24 -s 640x480 -r 25 -i " + raw,
                        std::string(ffmpegArgs) + " -q:v " + std::to_string(kQuantiser) +
                            " -sws_flags bicubic+accurate_rnd " + Work().Dir + "/ff.avi");
  state.counters["ffmpeg_fps"] = kFrames / t;
}

} // namespace

BENCHMARK(BM_DecodeMjpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Encode, mjpeg, MakeFourCC('M', 'J', 'P', 'G'), "-c:v mjpeg -pix_fmt yuvj420p")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Encode, mpeg4, MakeFourCC('F', 'M', 'P', '4'),
                  "-c:v mpeg4 -pix_fmt yuv420p -bf 0")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
  // One core for this process (and so one decoder thread) and for the ffmpeg program.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        sched_setaffinity(0, sizeof one, &one);
        Core() = std::to_string(c);
        break;
      }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
