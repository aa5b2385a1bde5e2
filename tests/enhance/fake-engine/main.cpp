// fake-engine: a stand-in for pellamy-engine in its two dump modes, for the
// sprite and video pipeline tests.
//
// Called as the pipelines call the engine: exactly "--config=PATH" and
// "neverhood" (anything else: an "Error" line and exit 2). It prints its
// arguments and the SDL driver variables it was given, then reads the
// configuration file and dumps what the environment asks for:
//
//   pellamy_dump_sprites=DIR  FAKE_ENGINE_SPRITES="a_1,a_2,b_7" frame names;
//       each gets DIR/rgb/NAME.png (FAKE_ENGINE_SIZE pixels square, default
//       4, a colour of its own) and DIR/mask/NAME.png (grey: white on the
//       left half, black on the right); FAKE_ENGINE_PALETTES="a,b" groups
//       get DIR/pal/GROUP.bin (768 bytes, "GROUP" repeated);
//       FAKE_ENGINE_PALETTE_COUNTS=TEXT is written to DIR/palettes.txt.
//       Then DIR/done.
//   pellamy_dump_videos=DIR   FAKE_ENGINE_VIDEOS="intro:3,outro:2" videos
//       and their frame counts; each gets DIR/NAME/0001.png ... (as large
//       as the sprites) and then
//       DIR/NAME/done. DIR/total.txt holds FAKE_ENGINE_TOTAL (default: the
//       number of videos; "none" writes no file), written first.
//
// Faults and pace on request:
//
//   FAKE_ENGINE_DELAY_MS=MS  sleep MS milliseconds before each frame (sprites)
//                            or each video (videos).
//   FAKE_ENGINE_NO_DONE=1    never write the sprite dump's "done" marker.
//   FAKE_ENGINE_HANG=1       after dumping, stay running (without "done" for
//                            sprites) until killed.
//   FAKE_ENGINE_EXIT=N       exit status at the end (default 0).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

QString env(const char *name) { return qEnvironmentVariable(name); }

void say(const QString &line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

void pace()
{
    if (const int ms = env("FAKE_ENGINE_DELAY_MS").toInt(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        say(QStringLiteral("Error: cannot write ") + path);
}

void save(const QImage &picture, const QString &path)
{
    if (!picture.save(path, "png"))
        say(QStringLiteral("Error: cannot write ") + path);
}

QStringList list(const char *name)
{
    return env(name).split(u',', Qt::SkipEmptyParts);
}

// The value of `key` in the configuration text, which is not quite an ini
// file (its last line may lack a line feed), read line by line.
QString value(const QString &config, const QString &key)
{
    for (const QString &line : config.split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

int side() { return env("FAKE_ENGINE_SIZE").isEmpty() ? 4 : env("FAKE_ENGINE_SIZE").toInt(); }

void dumpSprites(const QString &dir)
{
    const int side = ::side();
    for (const QString &group : list("FAKE_ENGINE_PALETTES")) {
        QDir().mkpath(dir + QStringLiteral("/pal"));
        QFile file(dir + QStringLiteral("/pal/") + group + QStringLiteral(".bin"));
        if (file.open(QIODevice::WriteOnly))
            file.write(group.toUtf8().repeated(768).left(768));
    }
    if (const QString counts = env("FAKE_ENGINE_PALETTE_COUNTS"); !counts.isEmpty()) {
        QFile file(dir + QStringLiteral("/palettes.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(counts.toUtf8());
    }
    int n = 0;
    for (const QString &name : list("FAKE_ENGINE_SPRITES")) {
        pace();
        QDir().mkpath(dir + QStringLiteral("/rgb"));
        QDir().mkpath(dir + QStringLiteral("/mask"));
        QImage colour(side, side, QImage::Format_RGB32);
        colour.fill(QColor::fromHsv((n++ * 47) % 360, 200, 220));
        save(colour, dir + QStringLiteral("/rgb/") + name + QStringLiteral(".png"));
        QImage mask(side, side, QImage::Format_Grayscale8);
        mask.fill(0);
        for (int y = 0; y < side; ++y)
            std::fill_n(mask.scanLine(y), side / 2, uchar(255));
        save(mask, dir + QStringLiteral("/mask/") + name + QStringLiteral(".png"));
    }
}

void dumpVideos(const QString &dir)
{
    const QStringList videos = list("FAKE_ENGINE_VIDEOS");
    const QString total = env("FAKE_ENGINE_TOTAL").isEmpty() ? QString::number(videos.size())
                                                             : env("FAKE_ENGINE_TOTAL");
    if (total != QLatin1String("none")) {
        QFile file(dir + QStringLiteral("/total.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(total.toUtf8());
    }
    for (const QString &video : videos) {
        pace();
        const QString name = video.section(u':', 0, 0);
        const int frames = video.section(u':', 1, 1).toInt();
        const QString folder = dir + u'/' + name;
        QDir().mkpath(folder);
        for (int i = 1; i <= frames; ++i) {
            QImage frame(side(), side(), QImage::Format_RGB32);
            frame.fill(QColor(20 * i % 256, 100, 150));
            save(frame, folder + QStringLiteral("/%1.png").arg(i, 4, 10, QLatin1Char('0')));
        }
        touch(folder + QStringLiteral("/done"));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    say(QStringLiteral("arguments: ") + args.join(u' '));
    say(QStringLiteral("SDL_VIDEODRIVER=") + env("SDL_VIDEODRIVER") + QStringLiteral(" SDL_AUDIODRIVER=")
        + env("SDL_AUDIODRIVER"));
    if (args.size() != 2 || !args[0].startsWith(QLatin1String("--config=")) || args[1] != QLatin1String("neverhood")) {
        say(QStringLiteral("Error: expected --config=PATH neverhood"));
        return 2;
    }
    QFile configFile(args[0].mid(9));
    if (!configFile.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("Error: configuration not found"));
        return 2;
    }
    const QString config = QString::fromUtf8(configFile.readAll());

    const bool hang = env("FAKE_ENGINE_HANG") == QLatin1String("1");
    if (const QString dir = value(config, QStringLiteral("pellamy_dump_sprites")); !dir.isEmpty()) {
        dumpSprites(dir);
        if (!hang && env("FAKE_ENGINE_NO_DONE") != QLatin1String("1"))
            touch(dir + QStringLiteral("/done"));
    } else if (const QString dir = value(config, QStringLiteral("pellamy_dump_videos")); !dir.isEmpty()) {
        dumpVideos(dir);
    } else {
        say(QStringLiteral("Error: no dump key"));
        return 2;
    }
    while (hang)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    return env("FAKE_ENGINE_EXIT").toInt();
}
