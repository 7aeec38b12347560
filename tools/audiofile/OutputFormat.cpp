/*
 * Settles the libsndfile format word for an output from the input's format, the output's name and
 * the --format and --bits options. One table of containers drives the choice as well as the lists
 * of names in messages and the test for sound extensions. chooseFormat fixes the container first
 * and the encoding second, asking libsndfile whether the pair can be written; chooseOutputFormat
 * then adjusts the header kind for float WAV.
 */
#include "tools/audiofile/OutputFormat.h"

#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/OutputName.h"
#include "tools/support/ToolError.h"
#include "tools/support/LowerCase.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

namespace {

// Unused extension places are null, and each loop over them must skip those. usualEncoding is the
// fallback when the input's encoding does not fit, and it also marks a row as a codec's container
// when isCodec accepts it.
struct Container {
    const char* name;
    const char* extensions[3];
    int major;
    int usualEncoding;
};

const Container containers[] = {
    {"wav", {"wav", "wave", nullptr}, SF_FORMAT_WAV, SF_FORMAT_PCM_16},
    {"aiff", {"aiff", "aif", "aifc"}, SF_FORMAT_AIFF, SF_FORMAT_PCM_16},
    {"flac", {"flac", nullptr, nullptr}, SF_FORMAT_FLAC, SF_FORMAT_PCM_16},
    {"ogg", {"ogg", "oga", nullptr}, SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"au", {"au", "snd", nullptr}, SF_FORMAT_AU, SF_FORMAT_PCM_16},
    {"caf", {"caf", nullptr, nullptr}, SF_FORMAT_CAF, SF_FORMAT_PCM_16},
    {"w64", {"w64", nullptr, nullptr}, SF_FORMAT_W64, SF_FORMAT_PCM_16},
    {"mp3", {"mp3", nullptr, nullptr}, SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
    {"opus", {"opus", nullptr, nullptr}, SF_FORMAT_OGG, SF_FORMAT_OPUS},
};

// Only the row's name counts here, in any case: WAV is found, but wave and aif are extensions and
// not format names.
const Container* byName(const std::string& name) {
    for (const auto& c : containers)
        if (lower(name) == c.name) return &c;
    return nullptr;
}

const Container* byExtension(const std::string& path) {
    std::string ext = extensionOf(path);
    for (const auto& c : containers)
        for (const char* e : c.extensions)
            if (e != nullptr && ext == e) return &c;
    return nullptr;
}

const Container* byMajor(int major) {
    for (const auto& c : containers)
        if (c.major == major) return &c;
    return nullptr;
}

int encodingForBits(const std::string& bits, int major) {
    std::string b = lower(bits);
    // 8-bit samples are unsigned in WAV, so the container has to be known before the encoding can
    // be.
    if (b == "8") return major == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    if (b == "16") return SF_FORMAT_PCM_16;
    if (b == "24") return SF_FORMAT_PCM_24;
    if (b == "32") return SF_FORMAT_PCM_32;
    if (b == "float" || b == "32f") return SF_FORMAT_FLOAT;
    if (b == "double" || b == "64f") return SF_FORMAT_DOUBLE;
    throw usageError("--bits must be 8, 16, 24, 32, float or double, not '" + bits + "'");
}

// Linear samples travel into any container that holds them; a lossy codec's encoding is
// only kept within its own container.
bool isCodec(int encoding) {
    return encoding == SF_FORMAT_VORBIS || encoding == SF_FORMAT_OPUS ||
           encoding == SF_FORMAT_MPEG_LAYER_III;
}

bool isPlainEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return true;
    default: return false;
    }
}

// sf_format_check wants a complete SF_INFO, so a fixed rate is filled in: a true result covers
// container, encoding and channel count, but says nothing about the output's real sample rate.
bool valid(int format, int channels) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    return sf_format_check(&info) != 0;
}

}  // namespace

namespace {

// Taking 24-bit FLAC input to x.wav as an example: the extension gives the wav row, PCM_24 is a
// plain encoding that WAV holds, and the result is WAV with PCM_24. Vorbis input to the same name
// is not plain, so it falls through to the row's usual PCM_16.
int chooseFormat(int inputFormat, const std::string& outputPath, const std::string& formatOption,
                 const std::string& bitsOption, int channels) {
    const Container* container = nullptr;
    if (!formatOption.empty()) {
        container = byName(formatOption);
        if (container == nullptr)
            throw usageError("unknown format '" + formatOption +
                             "'; known formats: " + knownFormatNames());
    } else if (outputPath == "-" ||
               (extensionOf(outputPath).empty() && isStreamOutput(outputPath))) {
        // A pipe takes a format that needs no seeking.
        container = byName("au");
    } else {
        container = byExtension(outputPath);
        if (container == nullptr && !extensionOf(outputPath).empty())
            throw usageError("unknown output extension '." + extensionOf(outputPath) +
                             "'; known extensions: " + knownExtensions() +
                             "; or name the format with --format");
    }
    // Codec support depends on how libsndfile was built, so it is tested before any encoding is
    // worked out.
    if (container != nullptr && isCodec(container->usualEncoding) &&
        !valid(container->major | container->usualEncoding, channels))
        throw processingError(std::string("this system's libsndfile cannot write ") +
                              container->name);
    // Without a row so far, the input's own container is kept. It may have no row in the table
    // (SF_FORMAT_WAVEX, for one), so container can still be null below and is tested before each
    // use.
    int major = container ? container->major : (inputFormat & SF_FORMAT_TYPEMASK);
    if (container == nullptr) container = byMajor(major);

    if (!bitsOption.empty()) {
        int format = major | encodingForBits(bitsOption, major);
        // An explicit --bits is refused rather than replaced: float for FLAC ends here and does
        // not drop to 24 bits, and a codec's container takes no --bits at all.
        if ((container && isCodec(container->usualEncoding)) || !valid(format, channels))
            throw usageError("format " +
                             std::string(container ? container->name : "of the output") +
                             " cannot hold --bits " + bitsOption);
        return format;
    }
    int input = inputFormat & SF_FORMAT_SUBMASK;
    // A codec's container takes its own codec, unless the input already is that.
    if (container && isCodec(container->usualEncoding) && input != container->usualEncoding)
        return major | container->usualEncoding;
    int format = major | input;
    // Within the same container any encoding may stay, so A-law WAV remains A-law in WAV; moved to
    // AU it is not plain and becomes PCM_16.
    if ((major == (inputFormat & SF_FORMAT_TYPEMASK) || isPlainEncoding(inputFormat)) &&
        valid(format, channels))
        return format;
    // The input's encoding does not fit the new container: float input into FLAC, for example.
    if (major == SF_FORMAT_FLAC &&
        (input == SF_FORMAT_FLOAT || input == SF_FORMAT_DOUBLE || input == SF_FORMAT_PCM_32))
        format = major | SF_FORMAT_PCM_24;
    else
        format = major | (container ? container->usualEncoding : SF_FORMAT_PCM_16);
    if (!valid(format, channels))
        throw processingError("cannot write this kind of sound file with " +
                              std::to_string(channels) + " channels");
    return format;
}

}  // namespace

int chooseOutputFormat(int inputFormat, const std::string& outputPath,
                       const std::string& formatOption, const std::string& bitsOption,
                       int channels) {
    int format = chooseFormat(inputFormat, outputPath, formatOption, bitsOption, channels);
    // Float samples in WAV take the extensible header, which readers of float WAV expect.
    int encoding = format & SF_FORMAT_SUBMASK;
    // Done after chooseFormat so that each of its return paths is covered. Callers can therefore
    // get SF_FORMAT_WAVEX for a name ending in .wav.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
        (encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE))
        format = SF_FORMAT_WAVEX | encoding;
    return format;
}

std::string knownExtensions() {
    std::string names;
    for (const auto& c : containers)
        for (const char* e : c.extensions)
            if (e != nullptr) names += (names.empty() ? "" : ", ") + std::string(e);
    return names;
}

std::string knownFormatNames() {
    std::string names;
    for (const auto& c : containers) {
        if (!names.empty()) names += ", ";
        names += c.name;
    }
    return names;
}

std::string upperFormatName(int format) {
    // Opus shares the Ogg container with Vorbis, so only the encoding tells them apart and it must
    // be tested first.
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS) return "Opus";
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return "WAV";
    case SF_FORMAT_OGG: return "Ogg";
    default: break;
    }
    const Container* c = byMajor(format & SF_FORMAT_TYPEMASK);
    std::string name = c ? c->name : "this format";
    if (c)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return name;
}

// The comparison is exact: the extension must already be in lower case, and an empty one matches
// nothing.
bool isSoundExtension(const std::string& extension) {
    for (const auto& c : containers)
        for (const char* e : c.extensions)
            if (e != nullptr && extension == e) return true;
    return false;
}
