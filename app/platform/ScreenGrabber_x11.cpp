// X has no screenshot call: the pixels are read from the root window, which
// spans every monitor. The reading runs on a worker with a connection of its
// own, so Qt's connection and the event loop are never held up by it.
// GetImage leaves the pointer out, in both its plain and its MIT-SHM form,
// but it cannot leave a window out: our own windows that are up are hidden
// first, and shown again once the images are taken (OwnWindows_x11.h).

#include "Backends.h"
#include "HugePageImage.h"
#include "OwnWindows_x11.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QRect>
#include <QSysInfo>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

// Last: its macros would clash with names in Qt's headers.
#include <X11/Xlib.h>

namespace {

using Images = std::variant<QList<QImage>, QString>;

// Shared by the grabber and its worker, which may outlive it when the server
// stops answering while it is being connected to.
struct Job {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    std::condition_variable cancelledChanged;
    bool finished = false;
    bool cancelled = false;
    xcb_connection_t *connection = nullptr; // set while the worker talks to X
};

// How long a dying grabber waits for its worker before leaving it behind.
constexpr std::chrono::seconds kWorkerGrace{5};

QString xError(int code) {
    return QStringLiteral("Não foi possível ler a imagem da tela (erro X %1).").arg(code);
}

QString incomplete() {
    return QStringLiteral("O servidor X devolveu uma imagem incompleta da tela.");
}

QString connectionError(xcb_connection_t *connection) {
    switch (xcb_connection_has_error(connection)) {
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return QStringLiteral("Memória insuficiente para a imagem da tela.");
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return QStringLiteral("A imagem da tela é grande demais para o servidor X.");
    default:
        return QStringLiteral("A conexão com o servidor X foi interrompida.");
    }
}

// Qt may have been given -display, so its own Display knows best.
QByteArray displayName() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return QByteArray(DisplayString(x11->display()));
    return qgetenv("DISPLAY");
}

// Each screen comes a strip of rows at a time, and each strip is copied on
// into the image, which has memory of its own in huge pages
// (HugePageImage.h). Shared memory with the server comes in small pages
// only: a whole screen of it, fresh at every capture, cost 14,400 page
// faults at 5K, while one strip's worth stays small and the copy is the
// pass that makes the pixels opaque anyway.
constexpr size_t kStripBytes = size_t(2) << 20;

int rowsPerStrip(qsizetype bytesPerLine) {
    return int(std::max<qsizetype>(1, qsizetype(kStripBytes) / bytesPerLine));
}

// X leaves the byte above a 24-bit pixel undefined; RGB32 wants it 0xff.
void copyOpaque(const uchar *from, QImage &image, int firstRow, int rows) {
    const int width = image.width();
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    for (int y = 0; y < rows; ++y) {
        const auto *source = reinterpret_cast<const quint32 *>(from + y * bytesPerLine);
        auto *target = reinterpret_cast<quint32 *>(image.scanLine(firstRow + y));
        for (int x = 0; x < width; ++x)
            target[x] = source[x] | 0xff000000u;
    }
}

// Only the layout that is byte for byte QImage::Format_RGB32 is read: 32 bits
// per pixel, red, green and blue masks ff0000, ff00 and ff, host byte order.
std::optional<QString> checkPixelLayout(const xcb_setup_t *setup, const xcb_screen_t *screen) {
    const xcb_visualtype_t *visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                visual = visuals.data;
                break;
            }
        }
    }
    int bitsPerPixel = 0;
    int scanlinePad = 0;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            bitsPerPixel = formats.data->bits_per_pixel;
            scanlinePad = formats.data->scanline_pad;
        }
    }
    const int hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                        : XCB_IMAGE_ORDER_MSB_FIRST;
    if (visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000 &&
        visual->green_mask == 0xff00 && visual->blue_mask == 0xff && bitsPerPixel == 32 &&
        scanlinePad == 32 && setup->image_byte_order == hostOrder)
        return std::nullopt;
    return QStringLiteral("O formato de cor da tela não é suportado "
                          "(profundidade %1, %2 bits por pixel).")
        .arg(screen->root_depth)
        .arg(bitsPerPixel);
}

// Two strips' worth of memory shared with the server, attached for one
// grab: the server fills one half while the other is copied out.
class SharedStrips {
public:
    // None when the server cannot share memory with us (a remote one).
    static std::unique_ptr<SharedStrips> attach(xcb_connection_t *connection) {
        const int id = shmget(IPC_PRIVATE, 2 * kStripBytes, IPC_CREAT | 0600);
        if (id == -1)
            return nullptr;
        void *memory = shmat(id, nullptr, 0);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): shmat's failure value
        if (memory == reinterpret_cast<void *>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        // One call faults the fresh pages in; an old kernel just says no.
        madvise(memory, 2 * kStripBytes, MADV_POPULATE_WRITE);
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        xcb_generic_error_t *error =
            xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
        // Both of us are attached now (or the server never will be): once
        // marked, the segment goes away with its last user.
        shmctl(id, IPC_RMID, nullptr);
        if (error || xcb_connection_has_error(connection)) {
            std::free(error);
            shmdt(memory);
            return nullptr;
        }
        return std::unique_ptr<SharedStrips>(
            new SharedStrips(connection, segment, static_cast<uchar *>(memory)));
    }

    SharedStrips(const SharedStrips &) = delete;
    SharedStrips &operator=(const SharedStrips &) = delete;

    // Checked, so the server has let go of the memory before it is unmapped.
    ~SharedStrips() {
        std::free(xcb_request_check(m_connection, xcb_shm_detach_checked(m_connection, m_segment)));
        shmdt(m_memory);
    }

    xcb_shm_seg_t segment() const { return m_segment; }
    static uint32_t offset(int strip) { return uint32_t(strip % 2) * uint32_t(kStripBytes); }
    const uchar *half(int strip) const { return m_memory + offset(strip); }

private:
    SharedStrips(xcb_connection_t *connection, xcb_shm_seg_t segment, uchar *memory)
        : m_connection(connection), m_segment(segment), m_memory(memory) {}

    xcb_connection_t *m_connection;
    xcb_shm_seg_t m_segment;
    uchar *m_memory;
};

// One strip of rows on its way, through the shared memory or the connection.
struct Strip {
    int first = 0;
    int rows = 0;
    unsigned int sequence = 0;
};

// Reads `area` strip by strip, the next one always asked for before the
// current one is copied, so the server and this thread work side by side.
std::variant<QImage, QString> grabStrips(xcb_connection_t *connection, xcb_window_t root,
                                         QRect area, const SharedStrips *shared) {
    const qsizetype bytesPerLine = qsizetype(area.width()) * 4;
    const int rowsEach = rowsPerStrip(bytesPerLine);
    const int strips = (area.height() + rowsEach - 1) / rowsEach;
    auto request = [&](int strip) {
        const int first = strip * rowsEach;
        const int rows = std::min(rowsEach, area.height() - first);
        const auto x = int16_t(area.x());
        const auto y = int16_t(area.y() + first);
        const auto width = uint16_t(area.width());
        const auto height = uint16_t(rows);
        const unsigned int sequence =
            shared ? xcb_shm_get_image(connection, root, x, y, width, height, ~0u,
                                       XCB_IMAGE_FORMAT_Z_PIXMAP, shared->segment(),
                                       SharedStrips::offset(strip))
                         .sequence
                   : xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, width, height,
                                   ~0u)
                         .sequence;
        return Strip{first, rows, sequence};
    };
    Strip next = request(0);
    // Made while the server reads the first strip.
    QImage image = HugePageImage::blank(area.size(), QImage::Format_RGB32);
    for (int strip = 0; strip < strips; ++strip) {
        const Strip current = next;
        if (strip + 1 < strips)
            next = request(strip + 1);
        const bool pending = strip + 1 < strips;
        const size_t wanted = size_t(bytesPerLine) * size_t(current.rows);
        xcb_generic_error_t *error = nullptr;
        std::optional<QString> problem;
        if (shared) {
            xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
                connection, xcb_shm_get_image_cookie_t{current.sequence}, &error);
            if (!reply)
                problem = error ? xError(error->error_code) : connectionError(connection);
            else if (reply->size != wanted)
                problem = incomplete();
            else if (!image.isNull())
                copyOpaque(shared->half(strip), image, current.first, current.rows);
            std::free(reply);
        } else {
            xcb_get_image_reply_t *reply =
                xcb_get_image_reply(connection, xcb_get_image_cookie_t{current.sequence}, &error);
            if (!reply)
                problem = error ? xError(error->error_code) : connectionError(connection);
            else if (size_t(xcb_get_image_data_length(reply)) != wanted)
                problem = incomplete();
            else if (!image.isNull())
                copyOpaque(xcb_get_image_data(reply), image, current.first, current.rows);
            std::free(reply);
        }
        std::free(error);
        if (!problem && image.isNull())
            problem = QStringLiteral("Memória insuficiente para a imagem da tela.");
        if (problem) {
            if (pending)
                xcb_discard_reply(connection, next.sequence);
            return *problem;
        }
    }
    return image;
}

Images grabAreas(xcb_connection_t *connection, int screenNumber, const QList<QRect> &areas,
                 bool shared) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    auto roots = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (!roots.rem)
        return QStringLiteral("O servidor X não tem a tela %1.").arg(screenNumber);
    const xcb_screen_t *screen = roots.data;
    if (const auto problem = checkPixelLayout(setup, screen))
        return *problem;

    std::unique_ptr<SharedStrips> strips;
    if (shared) {
        const xcb_query_extension_reply_t *extension =
            xcb_get_extension_data(connection, &xcb_shm_id);
        // A remote server cannot see our memory: the connection is the way then.
        if (extension && extension->present)
            strips = SharedStrips::attach(connection);
    }

    const QRect rootArea(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    QList<QImage> images;
    for (const QRect &wanted : areas) {
        const QRect area = wanted.intersected(rootArea);
        if (area.isEmpty())
            return QStringLiteral("A tela está fora da área do servidor X.");
        std::variant<QImage, QString> image =
            grabStrips(connection, screen->root, area, strips.get());
        if (const QString *problem = std::get_if<QString>(&image))
            return *problem;
        images.append(std::get<QImage>(std::move(image)));
    }
    return images;
}

// Sleeps unless the grab is called off meanwhile; says whether to go on.
bool pause(Job &job, std::chrono::milliseconds time) {
    std::unique_lock lock(job.mutex);
    return !job.cancelledChanged.wait_for(lock, time, [&job] { return job.cancelled; });
}

// A window of ours hidden a moment ago may still be on the server's screen:
// the images are read once it is gone and the windows below have repainted.
Images work(Job &job, const QByteArray &display, const QList<QRect> &areas, bool shared,
            const QList<xcb_window_t> &gone) {
    int screenNumber = 0;
    xcb_connection_t *connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return QStringLiteral("Não foi possível conectar ao servidor X “%1”.")
            .arg(QString::fromLocal8Bit(display));
    }
    {
        const std::lock_guard lock(job.mutex);
        if (job.cancelled) {
            xcb_disconnect(connection);
            return QString();
        }
        job.connection = connection;
    }
    const bool goOn =
        gone.isEmpty() ||
        X11Windows::waitUntilGone(connection, gone, [&job](auto time) { return pause(job, time); });
    Images images = goOn ? grabAreas(connection, screenNumber, areas, shared) : Images(QString());
    {
        const std::lock_guard lock(job.mutex);
        job.connection = nullptr;
    }
    xcb_disconnect(connection);
    return images;
}

class X11ScreenGrabber final : public ScreenGrabber {
public:
    X11ScreenGrabber(Transfer transfer, OwnWindows own)
        : m_transfer(transfer == Transfer::copied ? Transfer::copied : Transfer::shared) {
        if (own == OwnWindows::hidden)
            m_own = std::make_unique<X11OwnWindows>();
    }

    ~X11ScreenGrabber() override {
        if (m_own)
            m_own->showAgain();
        if (!m_worker.joinable())
            return;
        std::unique_lock lock(m_job->mutex);
        m_job->cancelled = true;
        m_job->cancelledChanged.notify_all();
        // Wakes a worker waiting on the server; xcb then fails its request.
        if (m_job->connection)
            shutdown(xcb_get_file_descriptor(m_job->connection), SHUT_RDWR);
        if (m_job->finishedChanged.wait_for(lock, kWorkerGrace,
                                            [this] { return m_job->finished; })) {
            lock.unlock();
            m_worker.join();
        } else {
            // Still connecting to a server that does not answer: it will
            // post nothing, and the job it holds outlives us.
            lock.unlock();
            m_worker.detach();
        }
    }

    bool hasPermission() const override { return true; }
    void requestPermission() override {}

    void grab(const QList<QScreen *> &screens, std::function<void(Result)> done) override {
        if (m_worker.joinable())
            m_worker.join(); // it posted its answer already; it is only ending

        m_done = std::move(done);
        m_screens.clear();
        QList<QRect> areas;
        for (QScreen *screen : screens) {
            if (!screen) {
                post(QStringLiteral("A tela não existe mais."));
                return;
            }
            m_screens.append(screen);
            areas.append(devicePixels(*screen));
        }
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            post(QStringLiteral("A captura de tela precisa de uma sessão X11."));
            return;
        }

        QList<xcb_window_t> gone;
        if (m_own) {
            m_own->hide();
            gone = m_own->lately();
            if (!gone.isEmpty())
                syncWithServer();
        }
        start(areas, gone);
    }

private:
    // Once Qt's connection has had an answer, the server has dealt with every
    // request made on it so far: the worker then sees our windows unmapped.
    static void syncWithServer() {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
            std::free(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    void start(const QList<QRect> &areas, const QList<xcb_window_t> &gone) {
        m_job = std::make_shared<Job>();
        m_worker = std::thread([job = m_job, context = &m_context, display = displayName(), areas,
                                shared = m_transfer == Transfer::shared, gone, this] {
            Images images = work(*job, display, areas, shared, gone);
            const std::lock_guard lock(job->mutex);
            if (!job->cancelled) {
                QMetaObject::invokeMethod(
                    context,
                    [this, images = std::move(images)]() mutable { deliver(std::move(images)); },
                    Qt::QueuedConnection);
            }
            job->finished = true;
            job->finishedChanged.notify_all();
        });
    }

    // The screen's own origin and its size in device pixels. A product meant
    // to be whole may come out a hair below it; that hair is not a pixel less.
    static QRect devicePixels(const QScreen &screen) {
        const QRect geometry = screen.geometry();
        const qreal ratio = screen.devicePixelRatio();
        auto pixels = [ratio](int points) {
            return int(std::floor(points * ratio + 1e-6));
        };
        return QRect(geometry.topLeft(),
                     QSize(pixels(geometry.width()), pixels(geometry.height())));
    }

    void post(Images images) {
        QMetaObject::invokeMethod(
            &m_context,
            [this, images = std::move(images)]() mutable { deliver(std::move(images)); },
            Qt::QueuedConnection);
    }

    // On the caller's thread, and only while the grabber lives: the context
    // drops a pending answer when it dies.
    void deliver(Images images) {
        Result result;
        if (QString *problem = std::get_if<QString>(&images)) {
            result = std::move(*problem);
        } else {
            QList<Shot> shots;
            const QList<QImage> &taken = std::get<QList<QImage>>(images);
            for (qsizetype i = 0; i < taken.size(); ++i)
                shots.append({m_screens.value(i), taken[i]});
            result = std::move(shots);
        }
        m_screens.clear();
        if (m_own)
            m_own->showAgain();
        // Last: `done` may well destroy this grabber.
        std::exchange(m_done, {})(std::move(result));
    }

    const Transfer m_transfer;
    std::unique_ptr<X11OwnWindows> m_own; // none where our windows stay up
    QObject m_context;
    std::function<void(Result)> m_done;
    QList<QPointer<QScreen>> m_screens;
    std::shared_ptr<Job> m_job;
    std::thread m_worker;
};

} // namespace

std::unique_ptr<ScreenGrabber> X11Platform::screenGrabber(ScreenGrabber::Transfer transfer,
                                                          ScreenGrabber::OwnWindows own) {
    return std::make_unique<X11ScreenGrabber>(transfer, own);
}
