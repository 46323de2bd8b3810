// Times our library against opusenc/opusdec on the same ten minutes of
// speech and prints the ratios (ours / reference; below 1 means faster).
//   bench_voice_codec [--minutes N] [--runs R] [--keep]
// The speech is made here with espeak-ng and sox; nothing is downloaded.
// Our calls go through the shared library loaded by its absolute path, in
// process; the tools run as child processes (their start-up is a few ms).
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* kSpeech
    = "Голосовые сообщения записываются в чате и отправляются собеседнику. Кодек сжимает речь до тридцати "
      "двух килобит в секунду, а при воспроизведении файл снова становится обычной записью. Проверим, как "
      "быстро это происходит на длинной записи, сравнивая с эталонными программами.";

struct Options {
    int minutes = 10;
    int runs = 3;
    bool keep = false;
};

int run(const std::vector<std::string>& argv, bool quiet = true)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(const std::function<bool()>& job, int runs, const std::function<void()>& cleanup)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        cleanup();
        const auto start = std::chrono::steady_clock::now();
        if (!job()) {
            std::fprintf(stderr, "bench: a run failed\n");
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

long long fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--minutes" && i + 1 < argc) {
            options.minutes = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--keep") {
            options.keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--minutes N] [--runs R] [--keep]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const std::string library = std::string(VESK_BUILT_BIN_DIR) + "/libvesk_voice_codec.so";
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "bench: %s\n", ::dlerror());
        return 1;
    }
    const auto encode = reinterpret_cast<decltype(&vesk_voice_encode)>(::dlsym(handle, "vesk_voice_encode"));
    const auto decode = reinterpret_cast<decltype(&vesk_voice_decode)>(::dlsym(handle, "vesk_voice_decode"));
    if (encode == nullptr || decode == nullptr) {
        std::fprintf(stderr, "bench: exports missing\n");
        return 1;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vesk-voice-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string phrase = dir + "/phrase.wav";
    const std::string speech = dir + "/speech.wav";
    const std::string ours = dir + "/ours.ogg";
    const std::string reference = dir + "/opusenc.opus";
    const std::string oursWav = dir + "/ours.wav";
    const std::string referenceWav = dir + "/opusdec.wav";

    // espeak-ng speaks at 22.05 kHz; sox loops the phrase, trims it to the
    // length and resamples to 48 kHz mono 16-bit.
    const int total = options.minutes * 60;
    if (run({"espeak-ng", "-v", "ru", "-s", "150", "-w", phrase, kSpeech}) != 0
        || run({"sox", phrase, "-r", "48000", "-c", "1", "-b", "16", "-e", "signed-integer", speech, "repeat",
                std::to_string(total / 5), "trim", "0", std::to_string(total)})
            != 0) {
        std::fprintf(stderr, "bench: making speech needs espeak-ng and sox (scripts/packages.txt)\n");
        return 1;
    }
    std::printf("input: %d min of speech, 48 kHz mono, %lld bytes; best of %d runs\n", options.minutes,
                fileSize(speech), options.runs);

    auto removeFile = [](const std::string& path) { return [path] { ::unlink(path.c_str()); }; };
    const double oursEncode = seconds([&] { return encode(speech.c_str(), ours.c_str(), 32000) == 0; },
                                      options.runs, removeFile(ours));
    const double refEncode = seconds(
        [&] {
            return run({"opusenc", "--quiet", "--bitrate", "32", "--comp", "6", "--speech", speech, reference}) == 0;
        },
        options.runs, removeFile(reference));
    // Both decoders read the same file: ours.
    const double oursDecode = seconds([&] { return decode(ours.c_str(), oursWav.c_str()) == 0; }, options.runs,
                                      removeFile(oursWav));
    const double refDecode = seconds(
        [&] { return run({"opusdec", "--quiet", "--rate", "48000", ours, referenceWav}) == 0; }, options.runs,
        removeFile(referenceWav));

    std::printf("%-8s %-40s %10s %12s\n", "step", "program", "seconds", "output bytes");
    std::printf("%-8s %-40s %10.3f %12lld\n", "encode", "vesk_voice_encode (32 kbit/s)", oursEncode, fileSize(ours));
    std::printf("%-8s %-40s %10.3f %12lld\n", "encode", "opusenc --bitrate 32 --comp 6 --speech", refEncode,
                fileSize(reference));
    std::printf("%-8s %-40s %10.3f %12lld\n", "decode", "vesk_voice_decode", oursDecode, fileSize(oursWav));
    std::printf("%-8s %-40s %10.3f %12lld\n", "decode", "opusdec --rate 48000", refDecode, fileSize(referenceWav));
    std::printf("ratio encode (ours / opusenc): %.2f\n", oursEncode / refEncode);
    std::printf("ratio decode (ours / opusdec): %.2f\n", oursDecode / refDecode);
    std::printf("realtime factor: encode %.0fx, decode %.0fx\n", total / oursEncode, total / oursDecode);

    if (options.keep) {
        std::printf("files kept in %s\n", dir.c_str());
    } else {
        for (const std::string& f : {phrase, speech, ours, reference, oursWav, referenceWav}) {
            ::unlink(f.c_str());
        }
        ::rmdir(dir.c_str());
    }
    return 0;
}
