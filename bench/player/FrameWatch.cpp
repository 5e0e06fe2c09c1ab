// Watches a small patch of the X screen and reports when it turns dark or bright, with the
// monotonic clock the benchmark script reads too. Usage: bench_frame_watch X Y W H.
// Output: "ready", then one "<nanoseconds> dark|colour|mixed <red> <green> <blue>" line (mean
// colour of the patch) whenever the state changes or the mean colour moves noticeably.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

enum class Shade { Dark, Colour, Mixed };

const char* nameOf(Shade shade) {
  switch (shade) {
    case Shade::Dark:
      return "dark";
    case Shade::Colour:
      return "colour";
    case Shade::Mixed:
      return "mixed";
  }
  return "mixed";
}

// The player page is nearly black where the patch lies and an empty screen is grey; the test
// pictures are colourful.
struct Sample {
  Shade shade = Shade::Mixed;
  int red = 0;
  int green = 0;
  int blue = 0;
};

Sample classify(XImage* image, int width, int height) {
  long long sums[3] = {0, 0, 0};
  int dark = 0;
  int colourful = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const int red = static_cast<int>((pixel >> 16) & 0xff);
      const int green = static_cast<int>((pixel >> 8) & 0xff);
      const int blue = static_cast<int>(pixel & 0xff);
      sums[0] += red;
      sums[1] += green;
      sums[2] += blue;
      const int strongest = std::max(red, std::max(green, blue));
      const int weakest = std::min(red, std::min(green, blue));
      if (strongest < 40) ++dark;
      if (strongest - weakest >= 50) ++colourful;
    }
  }
  const int total = width * height;
  Sample sample;
  sample.red = static_cast<int>(sums[0] / total);
  sample.green = static_cast<int>(sums[1] / total);
  sample.blue = static_cast<int>(sums[2] / total);
  if (dark * 100 >= total * 95)
    sample.shade = Shade::Dark;
  else if (colourful * 100 >= total * 40)
    sample.shade = Shade::Colour;
  return sample;
}

bool differs(const Sample& a, const Sample& b) {
  return a.shade != b.shade || std::abs(a.red - b.red) > 24 || std::abs(a.green - b.green) > 24 ||
         std::abs(a.blue - b.blue) > 24;
}

long long monotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s X Y W H\n", argv[0]);
    return 2;
  }
  const int left = std::atoi(argv[1]);
  const int top = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (!display || width <= 0 || height <= 0) {
    std::fprintf(stderr, "cannot open the display or bad patch\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  std::printf("ready\n");
  std::fflush(stdout);
  bool first = true;
  Sample last;
  for (;;) {
    XImage* image = XGetImage(display, root, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
      const Sample sample = classify(image, width, height);
      XDestroyImage(image);
      if (first || differs(sample, last)) {
        std::printf("%lld %s %d %d %d\n", monotonicNanoseconds(), nameOf(sample.shade), sample.red,
                    sample.green, sample.blue);
        std::fflush(stdout);
        first = false;
        last = sample;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
