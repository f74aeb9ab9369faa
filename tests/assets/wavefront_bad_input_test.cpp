// Hostile and broken models: each is refused with one line naming the file and line, then the
// loader's own failure line, with nothing leaked (the fixture checks).
#include <filesystem>

#include "assets/line_reader.h"
#include "tests/assets/assets_fixture.h"

namespace {

using BadModelTest = AssetsTest;
using ::testing::HasSubstr;

// Three positions, one texture coordinate and one normal, so the first indices out of range are 4,
// 2 and 2. Its five lines put the first line of a case at 6.
const std::string kHeader = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";  // lines 1 to 5

TEST_F(BadModelTest, IsRefusedWithTheLineThatBrokeIt) {
    const struct {
        std::string body;  // from line 6
        // Looked for right after the model's path, so it starts with the line number.
        std::string why;
    } cases[] = {
        {"f 1 2 4\n", ":6: position index 4 beyond the 3"},
        {"f 0 1 2\n", ":6: position index 0"},
        {"f -1 -2 -3\n", ":6: relative position index -1"},
        {"f 1 2 99999999999999999999\n", ":6: position index"},
        {"f 1/2 2/1 3/1\n", ":6: texture coordinate index 2 beyond the 1"},
        {"f 1/1/1 2/1/1 3/1/0\n", ":6: normal index 0"},
        {"f 1//2 2//1 3//1\n", ":6: normal index 2 beyond"},
        {"f 1 2 3 4\n", ":6: position index 4"},  // corners past the third are checked too
        {"f 1 2\n", ":6: face with 2 corners"},
        {"f\n", ":6: face with 0 corners"},
        {"usemtl a\nf 1 2 x\n", ":7: unreadable face corner"},
        {"fo 1 2 3\n", ":6: unreadable face corner"},
        {"f 1/ 2/ 3/\n", ":6: unreadable face corner"},
        {"f 1/1/ 2 3\n", ":6: unreadable face corner"},
        {"f 1,2,3\n", ":6: unreadable face corner"},
        {"f 1 2 3 " + std::string(70000, '1') + "\n", ":6: line longer than 65535 characters"},
        {"v 1e39 0 0\nf 1 2 3\n", ":6: position not a finite number"},
        {"v nan 0 0\nf 1 2 3\n", ":6: position not a finite number"},
        {"f 1 2 3#\nf 1 2 3\t# fine\nf 1 2 3 x # not fine\n", ":8: unreadable face corner"},
        {"mtllib\n", ":6: mtllib names no library"},
    };
    for (const auto& c : cases) {
        const Loaded loaded = loadModelText(kHeader + c.body);
        EXPECT_EQ(loaded.model, nullptr) << c.body;
        EXPECT_EQ(loaded.out, "ça chie sur le mesh\n") << c.body;
        EXPECT_THAT(loaded.err, HasSubstr(files_.path() + "/model.obj" + c.why)) << c.body;
        EXPECT_EQ(std::count(loaded.err.begin(), loaded.err.end(), '\n'), 1) << loaded.err;
    }
}

TEST_F(BadModelTest, SegmentsOutsideThePositionsAreRefused) {
    for (const char* body : {"l 1 4\n", "l 0 1\n", "l 2\n", "l -1 2\n"}) {
        // A segment needs two positions from 1 to 3. Here 4 and 0 are outside, the third body
        // lacks an end, and a relative index is refused as it is for faces.
        const Loaded loaded = loadModelText(kHeader + body);
        EXPECT_EQ(loaded.model, nullptr) << body;
        EXPECT_EQ(loaded.out, "ça chie sur le mesh\n");
        EXPECT_THAT(loaded.err, HasSubstr("model.obj:6: segment")) << body;
    }
}

TEST_F(BadModelTest, MoreThan128MaterialGroupsAreRefused) {
    std::string body;
    for (int i = 0; i <= MAX_SUBS; i++) body += "usemtl m\nf 1 2 3\n";
    const Loaded loaded = loadModelText(kHeader + body);
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_THAT(loaded.err, HasSubstr(":262: more than 128 material groups"));  // line 6 + 2 x 128
}

TEST_F(BadModelTest, FacesBeforeUsemtlTakeOneOfThe128Groups) {
    // The leading face opens a group by itself, and 127 usemtl lines fill the rest.
    std::string body = "f 1 2 3\n";
    for (int i = 1; i < MAX_SUBS; i++) body += "usemtl m\nf 1 2 3\n";
    const Loaded loaded = loadModelText(kHeader + body);
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.model->subCount, uint32_t(MAX_SUBS));
    // One more usemtl is refused even with no face after it, because the line itself opens the
    // group.
    EXPECT_EQ(loadModelText(kHeader + body + "usemtl m\n").model, nullptr);
}

TEST_F(BadModelTest, ATooLongMaterialLibraryLineIsRefusedWithTheLibraryLine) {
    write("m.mtl", "newmtl a\n# " + std::string(400000, '#') + "\nmap_Kd " + std::string(70000, 't') + "\n");
    const Loaded loaded = loadModelText("mtllib m.mtl\n" + kHeader);
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_THAT(loaded.err, HasSubstr("m.mtl:3: line longer than 65535 characters"));
}

TEST_F(BadModelTest, ATooLongMaterialNameIsRefused) {
    // Neither name is too long alone. A material is known by its library's name, a hyphen and its
    // own name, so 200 + 1 + 60 is 261, past 255, while the library's own entry comes to 202 and
    // fits.
    const std::string library(200, 'l');
    write(library, "newmtl a\n");
    const Loaded loaded = loadModelText("mtllib " + library + "\n" + kHeader + "usemtl " + std::string(60, 'm') + "\n");
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_THAT(loaded.err, HasSubstr("model.obj:7: name longer than 255 characters"));
}

TEST_F(BadModelTest, ATooLongTexturePathIsRefused) {
    // 240 characters fit by themselves; the folder put in front takes the path past 255.
    write("m.mtl", "newmtl a\nmap_Kd " + std::string(240, 't') + "\n");
    const Loaded loaded = loadModelText("mtllib m.mtl\n" + kHeader);
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_THAT(loaded.err, HasSubstr("m.mtl:2: name longer than 255 characters"));
}

TEST_F(BadModelTest, ATooLongModelPathIsRefused) {
    // Standard output shows the same two lines as for a missing model, so the reason has to come
    // from the error text.
    const Loaded loaded = loadModel(files_.path() + "/" + std::string(300, 'a') + ".obj");
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_EQ(loaded.out, "can't fopen\nça chie sur le mesh\n");
    EXPECT_THAT(loaded.err, HasSubstr("model path longer than 255 characters"));
}

TEST_F(BadModelTest, Utf16TextIsRefusedWithALineThatSaysSo) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (bool bigEndian : {false, true})
        for (bool mark : {true, false}) {
            // FF FE marks little-endian text and FE FF big-endian. Without a mark, the encoding
            // has to be told from the zero byte beside each ASCII character.
            std::string utf16 = mark ? (bigEndian ? "\xfe\xff" : "\xff\xfe") : "";
            for (char c : text) utf16 += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
            const Loaded loaded = loadModelText(utf16);
            EXPECT_EQ(loaded.model, nullptr);
            EXPECT_EQ(loaded.out, "ça chie sur le mesh\n");
            // The message has no line number, because the refusal concerns the file as a whole.
            EXPECT_EQ(loaded.err, files_.path() + "/model.obj: UTF-16 text; only ASCII or UTF-8 text is read\n");
        }
}

// A 2 GiB line (a sparse file: no disk is used) is refused once 64 KiB of it are read.
TEST_F(BadModelTest, AHugeLineIsRefusedWithoutBeingReadToItsEnd) {
    const std::string path = write("huge.obj", "v 0 0 0\nf 1");
    std::filesystem::resize_file(path, 2ull << 30);
    auto reader = std::make_unique<LineReader>();
    ASSERT_TRUE(OpenLines(reader.get(), path.c_str(), [](const char*) { return true; }));
    ASSERT_TRUE(NextLine(reader.get()));
    EXPECT_FALSE(NextLine(reader.get()));
    EXPECT_EQ(reader->fault, LineFault::TooLong);
    EXPECT_EQ(reader->number, 2u);
    // The reader has taken less than 1 MiB of the 2 GiB by the time it gives the line up.
    EXPECT_LT(ftell(reader->file), 1l << 20);
    CloseLines(reader.get());
}

// Bytes from `alphabet`, a newline after every `line` of them; the same bytes on every run.
std::string garbage(const std::string& alphabet, size_t line) {
    std::string text;
    uint32_t state = 12345;
    for (int i = 0; i < 20000; i++) {
        // The generator relies on unsigned arithmetic wrapping at 2^32. The next line uses the
        // upper bits because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        text += alphabet[(state >> 16) % alphabet.size()];
        // With line = 40, a newline is added at sizes 40, 81, 122 and so on, since 40 bytes and
        // their newline make a step of 41. An alphabet that holds line ends of its own gives
        // shorter lines.
        if (text.size() % (line + 1) == line) text += '\n';
    }
    return text;
}

std::string everyByte() {
    std::string bytes;
    // This takes in NUL, LF and CR, so binary garbage also breaks lines wherever those fall.
    for (int b = 0; b < 256; b++) bytes += char(b);
    return bytes;
}

// The same bytes with every line (after a LF or a CR) starting with a letter no keyword starts with.
std::string unknownKeywords(std::string text) {
    // The text is changed in place, so a line end that follows another one is itself overwritten:
    // a CRLF becomes CR and x. The length stays the same.
    for (size_t i = 0; i < text.size(); i++)
        if (i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r') text[i] = 'x';
    return text;
}

// Garbage is refused like any bad model, or, where it names nothing, skipped: the model
// around it loads, and its every triangle names vertices of its own Sub.
TEST_F(BadModelTest, GarbageIsRefusedWithOneLineOrSkipped) {
    const struct {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"binary, long lines", garbage(everyByte(), 20000), false},
        {"binary, short lines", garbage(everyByte(), 40), false},
        {"keywords and numbers", garbage("vfl tn/-.0123 \n", 30), false},
        {"unknown lines around a face", kHeader + unknownKeywords(garbage(everyByte(), 40)) + "\nf 1 2 3\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = loadModelText(c.text);
        ASSERT_EQ(loaded.model != nullptr, c.loads) << loaded.err;
        if (!loaded.model) {
            EXPECT_EQ(loaded.out, "ça chie sur le mesh\n");
            EXPECT_THAT(loaded.err, HasSubstr(files_.path() + "/model.obj:"));
            EXPECT_EQ(std::count(loaded.err.begin(), loaded.err.end(), '\n'), 1) << loaded.err;
            continue;
        }
        EXPECT_EQ(loaded.out, "");
        ASSERT_EQ(loaded.model->subCount, 1u);
        const Sub* sub = loaded.model->subs[0];
        ASSERT_EQ(sub->triangleCount, 1u);
        // Indices are stored as floats, hence the count is compared as a float. An index equal to
        // vertexCount would already be past the last vertex.
        for (float index : sub->triangles[0].index) {
            EXPECT_GE(index, 0.0f);
            EXPECT_LT(index, float(sub->vertexCount));
        }
    }
}

}  // namespace
