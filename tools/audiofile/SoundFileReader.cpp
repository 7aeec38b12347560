#include "tools/audiofile/SoundFileReader.h"

#include "tools/support/ToolError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t magicBytes = 4;
// Writers that do not know the length yet (espeak-ng --stdout, a recorder, sox's AIFF into a
// pipe at 0x7F000000) put a size near the largest a 32-bit field holds, give or take a
// chunk's own few bytes (AIFF's SSND counts 8 more); such a size promises nothing.
constexpr double placeholderLow = 0x7F000000, placeholderHigh = 0x80000010;
constexpr double placeholderLow32 = 0xFFFF0000, placeholderHigh32 = 4294967296.0;

bool isPlaceholder(double bytes) {
    return (bytes >= placeholderLow && bytes <= placeholderHigh) ||
           (bytes >= placeholderLow32 && bytes <= placeholderHigh32);
}

int bytesPerFrame(const SF_INFO& info) {
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return info.channels;
    case SF_FORMAT_PCM_16: return 2 * info.channels;
    case SF_FORMAT_PCM_24: return 3 * info.channels;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4 * info.channels;
    case SF_FORMAT_DOUBLE: return 8 * info.channels;
    default: return 0;  // a compressed encoding
    }
}

// The number after label on the first line of the log that has it; NaN when none does.
// "should", when given, receives the figure of a following "(should be N)" on that line.
double logFigure(const std::string& log, const std::string& label, double* should = nullptr) {
    const size_t at = log.find("\n" + label);
    if (at == std::string::npos) return std::nan("");
    const size_t lineEnd = log.find('\n', at + 1);
    const std::string line = log.substr(at + 1 + label.size(), lineEnd - at - 1 - label.size());
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nan("");
    double figure = std::strtod(line.c_str() + colon + 1, nullptr);
    if (should != nullptr) {
        const size_t hint = line.find("(should be ");
        *should = hint == std::string::npos ? std::nan("")
                                            : std::strtod(line.c_str() + hint + 11, nullptr);
    }
    return figure;
}

// The frames a file's header promises, read from what libsndfile noted while opening it
// (it trims a cut-off file's length to what is there): 0 when the header promises no
// length, or a placeholder one.
int64_t headerFrames(SNDFILE* file, const SF_INFO& info, int64_t frames, bool stream) {
    std::vector<char> text(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, text.data(), static_cast<int>(text.size()) - 1);
    const std::string log(text.data());
    const int frameBytes = bytesPerFrame(info);
    const int container = info.format & SF_FORMAT_TYPEMASK;
    // Bytes of sound the header counts, and the bytes there are, when it says so.
    double should = std::nan("");
    double counted = std::nan("");
    if (container == SF_FORMAT_AIFF) {
        double ssnd = logFigure(log, " SSND ");
        if (isPlaceholder(ssnd)) return 0;
        double comm = logFigure(log, "  Frames ");
        return std::isfinite(comm) ? static_cast<int64_t>(comm) : frames;
    }
    if (container == SF_FORMAT_AU) counted = logFigure(log, "  Data Size ", &should);
    if (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64)
        counted = logFigure(log, "data ", &should);
    if (container == SF_FORMAT_W64) {
        // Wave64 counts its chunk's own 24 bytes of name and size.
        counted = logFigure(log, "data ") - 24.0;
        if (frameBytes > 0 && counted / frameBytes > static_cast<double>(frames))
            return isPlaceholder(counted + 24.0) ? 0 : static_cast<int64_t>(counted / frameBytes);
        return frames;
    }
    if (std::isfinite(counted) && isPlaceholder(counted)) return 0;
    // Through a pipe the header's count is all there is to go by.
    if (stream)
        return frameBytes > 0 && isPlaceholder(static_cast<double>(frames) * frameBytes) ? 0
                                                                                         : frames;
    if (!std::isfinite(counted) || !std::isfinite(should) || should < 0.0 || counted <= should)
        return frames;
    if (frameBytes > 0) return static_cast<int64_t>(counted / frameBytes);
    if (should == 0.0) return frames;
    return std::llround(static_cast<double>(frames) * counted / should);
}

bool isStreamDescriptor(int fd) { return lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE; }

// The first bytes waiting in a pipe, left in it (tee copies without consuming); empty when
// fd is not a pipe or ends before them.
std::string peekPipe(int fd) {
    int copy[2];
    if (pipe(copy) != 0) return {};
    std::string magic;
    for (;;) {
        ssize_t n = tee(fd, copy[1], magicBytes, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (static_cast<size_t>(n) >= magicBytes) {
            char bytes[magicBytes];
            if (read(copy[0], bytes, magicBytes) == static_cast<ssize_t>(magicBytes))
                magic.assign(bytes, magicBytes);
            break;
        }
        // Fewer bytes than asked are waiting: tee copies only what is there now. A writer
        // that is gone sends no more.
        char discard[magicBytes];
        if (read(copy[0], discard, static_cast<size_t>(n)) < 0) break;
        pollfd hangup{fd, POLLIN, 0};
        if (poll(&hangup, 1, 0) > 0 && (hangup.revents & POLLHUP) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(copy[0]);
    close(copy[1]);
    return magic;
}

// Containers libsndfile reads front to back, straight from a pipe; any other is made whole
// in an unnamed file first, so that a pipe gives what the same file named gives.
bool readsFromPipe(const std::string& magic) {
    for (const char* m : {"RIFF", "RIFX", "RF64", "FORM", ".snd", "dns."})
        if (magic == m) return true;
    return false;
}

// The first bytes of a sound file libsndfile may know: a stream that begins otherwise is
// refused before it is copied (an endless one would fill the disk).
bool beginsLikeSound(const std::string& magic) {
    if (magic.size() < magicBytes) return true;  // too short to tell: what is there is tried
    for (const char* m : {"fLaC", "OggS", "caff", "riff", "NIST", "Crea", "2BIT", "PVF1", "Exte",
                          " paf", "fap ", "ALaw", "MATL"})
        if (magic == m) return true;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(magic[i]); };
    if (magic.compare(0, 3, "ID3") == 0) return true;
    if (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) return true;  // an MPEG frame
    if (byte(0) == 0xF0 && byte(1) == 0x7E) return true;           // MIDI sample dump
    // IRCAM, either byte order.
    if (byte(0) == 0x64 && byte(1) == 0xA3 && byte(3) == 0x00) return true;
    if (byte(0) == 0x00 && byte(2) == 0xA3 && byte(3) == 0x64) return true;
    return false;
}

// Copies the rest of fd into an unnamed temporary file; answers its descriptor, at the start.
int spoolToFile(int fd, const std::string& name) {
    FILE* unnamed = std::tmpfile();
    if (unnamed == nullptr)
        throw processingError("cannot read " + name +
                              ": no temporary file: " + std::strerror(errno));
    int spool = dup(fileno(unnamed));
    std::fclose(unnamed);
    if (spool < 0) throw processingError("cannot read " + name + ": " + std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        ssize_t written = n > 0 ? write(spool, buffer.data(), static_cast<size_t>(n)) : -1;
        if (written != n) {
            int error = errno;
            close(spool);
            throw processingError("cannot read " + name + ": " + std::strerror(error));
        }
    }
    lseek(spool, 0, SEEK_SET);
    return spool;
}

int64_t bigEndian64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return static_cast<int64_t>(v);
}

}  // namespace

// A cut-off CAF file, whose data chunk counts more bytes than there are: libsndfile refuses
// it as malformed, so it is read through a view in which the count is what is there.
struct SoundFileReader::CutCaf {
    int fd = -1;
    int64_t length = 0;
    int64_t position = 0;
    int64_t countAt = 0;          // the offset of the data chunk's 8-byte size
    unsigned char count[8] = {};  // what the view shows there
    int64_t declaredBytes = 0;    // what the header counted, past the chunk's edit count

    // True when fd holds a CAF file whose data chunk runs past its end.
    bool find(int descriptor) {
        fd = descriptor;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        length = st.st_size;
        unsigned char head[12];
        if (pread(fd, head, 8, 0) != 8 || std::memcmp(head, "caff", 4) != 0) return false;
        for (int64_t at = 8; at + 12 <= length;) {
            if (pread(fd, head, 12, at) != 12) return false;
            const int64_t size = bigEndian64(head + 4);
            if (std::memcmp(head, "data", 4) == 0) {
                const int64_t there = length - at - 12;
                if (size <= there || size < 4) return false;
                countAt = at + 4;
                for (int i = 0; i < 8; ++i)
                    count[i] =
                        static_cast<unsigned char>(static_cast<uint64_t>(there) >> (56 - 8 * i));
                declaredBytes = size - 4;
                return true;
            }
            if (size < 0) return false;
            at += 12 + size;
        }
        return false;
    }

    static sf_count_t fileLength(void* self) { return static_cast<CutCaf*>(self)->length; }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto* c = static_cast<CutCaf*>(self);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? c->position : c->length;
        if (base + offset < 0) return -1;
        c->position = base + offset;
        return c->position;
    }
    static sf_count_t read(void* data, sf_count_t bytes, void* self) {
        auto* c = static_cast<CutCaf*>(self);
        ssize_t n = pread(c->fd, data, static_cast<size_t>(bytes), c->position);
        if (n <= 0) return 0;
        auto* out = static_cast<unsigned char*>(data);
        for (int i = 0; i < 8; ++i) {
            const int64_t at = c->countAt + i - c->position;
            if (at >= 0 && at < n) out[at] = c->count[i];
        }
        c->position += n;
        return n;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return static_cast<CutCaf*>(self)->position; }
};

SoundFileReader::SoundFileReader(const std::string& path)
    : name_(path == "-" ? "standard input" : path) {
    int fd = STDIN_FILENO;
    if (path != "-") {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            throw processingError("cannot open input " + path + ": " + std::strerror(errno));
        if (S_ISDIR(st.st_mode))
            throw processingError("cannot open input " + path + ": it is a folder");
        // A FIFO opens once its writer does, and is read like standard input.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw processingError("cannot open input " + path + ": " + std::strerror(errno));
        ownsDescriptor = true;
    }
    stream = isStreamDescriptor(fd);
    const std::string magic = stream ? peekPipe(fd) : std::string();
    if (stream && !readsFromPipe(magic)) {
        if (!beginsLikeSound(magic)) {
            if (ownsDescriptor) close(fd);
            throw processingError("unsupported or damaged sound file " + name_ +
                                  ": Format not recognised.");
        }
        int spool = spoolToFile(fd, name_);
        if (ownsDescriptor) close(fd);
        fd = spool;
        ownsDescriptor = true;
    }
    descriptor = fd;
    // libsndfile closes the descriptor it is given when it cannot open the file, whatever it
    // is told: it gets a copy of its own.
    const int copy = dup(fd);
    file = copy < 0 ? nullptr : sf_open_fd(copy, SFM_READ, &info, SF_TRUE);
    if (file == nullptr) {
        auto cut = std::make_unique<CutCaf>();
        if (cut->find(fd)) {
            SF_VIRTUAL_IO io{CutCaf::fileLength, CutCaf::seek, CutCaf::read, CutCaf::write,
                             CutCaf::tell};
            info = SF_INFO{};
            file = sf_open_virtual(&io, SFM_READ, &info, cut.get());
            if (file != nullptr) cutCaf = std::move(cut);
        }
    }
    if (file == nullptr) {
        std::string why = sf_strerror(nullptr);
        if (ownsDescriptor) close(fd);
        throw processingError("unsupported or damaged sound file " + name_ + ": " + why);
    }
    // The destructor does not run for a constructor that throws: the file closes here.
    auto refuse = [this](const std::string& why) {
        sf_close(file);
        if (ownsDescriptor) close(descriptor);
        file = nullptr;
        throw processingError(why);
    };
    if (info.channels < 1 || info.samplerate < 1)
        refuse("unsupported sound file " + name_ + ": no channels or no sample rate");
    if (info.samplerate < lowestSampleRate || info.samplerate > highestSampleRate)
        refuse(name_ + " is at " + std::to_string(info.samplerate) + " Hz; sample rates from " +
               std::to_string(lowestSampleRate) + " to " + std::to_string(highestSampleRate) +
               " Hz can be rendered");
    promised = info.frames >= 0 && info.frames < unknownLength
                   ? headerFrames(file, info, info.frames, isStreamDescriptor(fd))
                   : 0;
    if (promised == 0 && isStreamDescriptor(fd)) known = false;
    if (cutCaf && bytesPerFrame(info) > 0) promised = cutCaf->declaredBytes / bytesPerFrame(info);
}

SoundFileReader::~SoundFileReader() {
    if (file != nullptr) sf_close(file);
    if (ownsDescriptor) close(descriptor);
}

int64_t SoundFileReader::read(float* interleaved, int64_t count) {
    if (ended) return 0;
    sf_count_t got = sf_readf_float(file, interleaved, count);
    if (got < 0 || (got == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
        // A decoder that loses its way where a cut-off file ends: the end of what there is,
        // which the premature-end warning reports.
        if (readSoFar > 0 && readSoFar < promised) {
            ended = true;
            return 0;
        }
        throw processingError("cannot read " + name_ + ": " + sf_strerror(file));
    }
    readSoFar += got;
    return got;
}
