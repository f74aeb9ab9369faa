// A picture a model carries, through the importer's decoders: SGI images, TIFF, and the kinds
// stb_image reads.
#include "tools/import/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PictureSource source;
    source.label = "fuzzed";
    source.encoded.assign(data, data + size);
    std::string error;
    DecodePicture(source, error);
    return 0;
}
