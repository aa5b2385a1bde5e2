// fake-upscaler: a stand-in for realesrgan-ncnn-vulkan in tests and benchmarks.
//
// It takes the same arguments as the real upscaler and behaves like it where
// Pellamy can see it:
//
//   -i PATH   input picture (file mode) or folder of pictures (folder mode)
//   -o PATH   output picture (file mode) or existing output folder (folder mode)
//   -s N      enlargement factor (default 4); the output really is N times larger
//   -f FMT    output format, "png" (default) or "jpg"
//   -m PATH   models folder; must contain the text "models" (else exit 255)
//   -t N      tile size (0: its own choice); only FAKE_UPSCALER_MAX_TILE looks at it
//   -n, -g, -j take a value and are ignored; -x and -v are ignored.
//
//   File mode: a missing output folder is created; an input that cannot be
//   decoded prints "decode image <path> failed" and exits 0 without output.
//   Folder mode (input and output are both folders; a folder with a missing
//   path or a file exits 255): every file of the input folder that decodes
//   (sub-folders ignored) is written to the output folder under its base
//   name plus a lower-case ".png" (or ".jpg"); files that do not decode are
//   skipped. Exit 0.
//   Outputs are written under a temporary name and renamed, so a killed run
//   leaves no output under its final name. Alpha is kept.
//
// Faults on request, through the environment:
//
//   FAKE_UPSCALER_FAIL=N          exit with status N (non-zero) at once, no output.
//   FAKE_UPSCALER_FAIL_ON=NAME    fail (exit FAKE_UPSCALER_FAIL_STATUS, default 1)
//                                 when the input file is called NAME, or in folder
//                                 mode when the input folder or one of its pictures
//                                 is; pictures before it (in name order) are written.
//   FAKE_UPSCALER_DELAY_MS=MS     sleep MS milliseconds before each picture; an
//                                 ordinary sleep, so SIGTERM/SIGKILL end it at once.
//   FAKE_UPSCALER_NO_OUTPUT=1     write nothing and exit 0.
//   FAKE_UPSCALER_BROKEN_OUTPUT=1 write a file of garbage bytes under each output
//                                 name, print "encode image <path> failed", exit 0.
//   FAKE_UPSCALER_COPY=FILE       zero-cost mode for benchmarks: copy FILE to each
//                                 output instead of decoding and enlarging.
//   FAKE_UPSCALER_MAX_TILE=N      a tile larger than N (or the upscaler's own
//                                 choice) does not fit into the device's memory:
//                                 each picture gets "vkAllocateMemory failed -2"
//                                 on stderr and an all-black output, exit 0, as
//                                 the real one does.
//   FAKE_UPSCALER_LOG=FILE        append one line per call: the arguments joined
//                                 by tabs, so tests can check what was passed.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

struct Options {
    QString input;
    QString output;
    QString models = QStringLiteral("models");
    QString format = QStringLiteral("png");
    int scale = 4;
    int tile = 0;
};

QString env(const char *name) { return qEnvironmentVariable(name); }

void say(const QString &line) { std::fprintf(stderr, "%s\n", qUtf8Printable(line)); }

std::optional<Options> parse(const QStringList &args)
{
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &flag = args[i];
        if (flag == QLatin1String("-x") || flag == QLatin1String("-v"))
            continue;
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args[++i];
        if (flag == QLatin1String("-i"))
            options.input = value;
        else if (flag == QLatin1String("-o"))
            options.output = value;
        else if (flag == QLatin1String("-m"))
            options.models = value;
        else if (flag == QLatin1String("-f"))
            options.format = value.toLower();
        else if (flag == QLatin1String("-s")) {
            bool ok = false;
            options.scale = value.toInt(&ok);
            if (!ok || options.scale < 1)
                return std::nullopt;
        } else if (flag == QLatin1String("-t")) {
            options.tile = value.toInt();
        } else if (flag != QLatin1String("-n") && flag != QLatin1String("-g") && flag != QLatin1String("-j"))
            return std::nullopt;
    }
    if (options.input.isEmpty() || options.output.isEmpty())
        return std::nullopt;
    return options;
}

void logCall(const QStringList &args)
{
    const QString path = env("FAKE_UPSCALER_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (log.open(QIODevice::Append))
        log.write(args.mid(1).join(QLatin1Char('\t')).toUtf8() + '\n');
}

int failStatus()
{
    bool ok = false;
    const int status = env("FAKE_UPSCALER_FAIL_STATUS").toInt(&ok);
    return ok ? status : 1;
}

bool failsOn(const QString &path)
{
    const QString name = env("FAKE_UPSCALER_FAIL_ON");
    return !name.isEmpty() && QFileInfo(path).fileName() == name;
}

void waitAsAsked()
{
    const int ms = env("FAKE_UPSCALER_DELAY_MS").toInt();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes one picture the way the real upscaler would, honouring the fault
// switches. Returns false when the input could not be decoded.
bool upscaleOne(const QString &input, const QString &output, const Options &options)
{
    waitAsAsked();
    if (qEnvironmentVariableIsSet("FAKE_UPSCALER_BROKEN_OUTPUT")) {
        QFile broken(output);
        if (broken.open(QIODevice::WriteOnly))
            broken.write("\x89PNG\r\n\x1a\n this is not a picture");
        say(QStringLiteral("encode image %1 failed").arg(output));
        return true;
    }
    const QString prepared = env("FAKE_UPSCALER_COPY");
    if (!prepared.isEmpty()) {
        QFile::remove(output);
        return QFile::copy(prepared, output);
    }
    QImage image(input);
    if (image.isNull()) {
        say(QStringLiteral("decode image %1 failed").arg(input));
        return false;
    }
    QImage larger = image.scaled(image.size() * options.scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bool limited = false;
    const int maxTile = env("FAKE_UPSCALER_MAX_TILE").toInt(&limited);
    if (limited && (options.tile <= 0 || options.tile > maxTile)) {
        say(QStringLiteral("vkAllocateMemory failed -2"));
        larger.fill(Qt::black);
    }
    QSaveFile file(output); // an interrupted run leaves nothing under the final name
    const QByteArray format = options.format == QLatin1String("jpg") ? "JPG" : "PNG";
    if (!file.open(QIODevice::WriteOnly) || !larger.save(&file, format.constData())
        || !file.commit()) {
        say(QStringLiteral("encode image %1 failed").arg(output));
        return true;
    }
    say(QStringLiteral("0.00%"));
    return true;
}

int fileMode(const Options &options)
{
    if (failsOn(options.input))
        return failStatus();
    QDir().mkpath(QFileInfo(options.output).absolutePath());
    upscaleOne(options.input, options.output, options);
    return 0;
}

int folderMode(const Options &options)
{
    if (failsOn(options.input))
        return failStatus();
    const QDir in(options.input);
    const QString ending = options.format == QLatin1String("jpg") ? QStringLiteral(".jpg")
                                                                   : QStringLiteral(".png");
    for (const QFileInfo &entry : in.entryInfoList(QDir::Files, QDir::Name)) {
        if (failsOn(entry.filePath()))
            return failStatus();
        upscaleOne(entry.filePath(),
                   QDir(options.output).filePath(entry.completeBaseName() + ending), options);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    logCall(args);

    const std::optional<Options> options = parse(args);
    if (!options) {
        say(QStringLiteral("Usage: realesrgan-ncnn-vulkan -i infile -o outfile [options]..."));
        return 255;
    }
    // The real program refuses a models path without the word "models" in it.
    if (!options->models.contains(QLatin1String("models")))
        return 255;
    // Four device lines, like the real one.
    for (int i = 0; i < 4; ++i)
        say(QStringLiteral("[0 fake-upscaler]  device line %1").arg(i));

    if (const QString fail = env("FAKE_UPSCALER_FAIL"); !fail.isEmpty())
        return fail.toInt() != 0 ? fail.toInt() : 1;
    if (qEnvironmentVariableIsSet("FAKE_UPSCALER_NO_OUTPUT")) {
        waitAsAsked();
        return 0;
    }
    // Both folders: folder mode; neither: file mode; a mix is refused.
    const bool inputIsFolder = QFileInfo(options->input).isDir();
    if (inputIsFolder != QFileInfo(options->output).isDir()) {
        say(QStringLiteral("inputpath and outputpath must be either file or directory at the same time"));
        return 255;
    }
    if (inputIsFolder)
        return folderMode(*options);
    return fileMode(*options);
}
