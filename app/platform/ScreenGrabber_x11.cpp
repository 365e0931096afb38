// X has no screenshot call: the pixels are read from the root window, which
// spans every monitor. The reading runs on a worker with a connection of its
// own, so Qt's connection and the event loop are never held up by it.
// GetImage leaves the pointer out, in both its plain and its MIT-SHM form,
// but it cannot leave a window out: our own windows that are up are hidden
// first, and shown again once the images are taken (OwnWindows_x11.h).

#include "Backends.h"
#include "Memory.h"
#include "OwnWindows_x11.h"

#include <QGuiApplication>
#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QSysInfo>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>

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

void makeOpaque(uchar *bits, qsizetype bytesPerLine, int width, int height) {
    // X leaves the byte above a 24-bit pixel undefined; RGB32 wants it 0xff.
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(bits + y * bytesPerLine);
        for (int x = 0; x < width; ++x)
            row[x] |= 0xff000000u;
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

void detachSegment(void *memory) {
    shmdt(memory);
}

// Reads `area` into a fresh shared segment that the image then wraps. No
// value when the segment cannot be set up: the socket is the way then.
std::optional<std::variant<QImage, QString>> grabShared(xcb_connection_t *connection,
                                                        xcb_window_t root, QRect area) {
    const qsizetype bytesPerLine = qsizetype(area.width()) * 4;
    const size_t size = size_t(bytesPerLine) * size_t(area.height());
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id == -1)
        return std::nullopt;
    void *memory = shmat(id, nullptr, 0);
    if (memory ==
        reinterpret_cast<void *>(-1)) { // NOLINT(performance-no-int-to-ptr): shmat's failure value
        shmctl(id, IPC_RMID, nullptr);
        return std::nullopt;
    }
    // Faulting the fresh pages in one call here is cheaper than the server and
    // the alpha pass below faulting them one by one; an old kernel just says no.
    madvise(memory, size, MADV_POPULATE_WRITE);
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_generic_error_t *error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
    // Both of us are attached now (or the server never will be): once marked,
    // the segment goes away with its last user, whatever happens next.
    shmctl(id, IPC_RMID, nullptr);
    if (error || xcb_connection_has_error(connection)) {
        std::free(error);
        shmdt(memory);
        return std::nullopt;
    }

    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
        &error);
    // Checked, so the server has let go of the segment by the time the image
    // is handed over and dropping the image frees it.
    std::free(xcb_request_check(connection, xcb_shm_detach_checked(connection, segment)));
    if (!reply) {
        const QString text = error ? xError(error->error_code) : connectionError(connection);
        std::free(error);
        shmdt(memory);
        return text;
    }
    const bool complete = reply->size == size;
    std::free(reply);
    if (!complete) {
        shmdt(memory);
        return incomplete();
    }
    auto *bits = static_cast<uchar *>(memory);
    makeOpaque(bits, bytesPerLine, area.width(), area.height());
    return QImage(bits, area.width(), area.height(), bytesPerLine, QImage::Format_RGB32,
                  detachSegment, memory);
}

void freeReply(void *reply) {
    std::free(reply);
}

std::variant<QImage, QString> grabThroughSocket(xcb_connection_t *connection, xcb_window_t root,
                                                QRect area) {
    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        &error);
    if (!reply) {
        const QString text = error ? xError(error->error_code) : connectionError(connection);
        std::free(error);
        return text;
    }
    const qsizetype bytesPerLine = qsizetype(area.width()) * 4;
    if (xcb_get_image_data_length(reply) != bytesPerLine * area.height()) {
        std::free(reply);
        return incomplete();
    }
    // The reply's pixels already have the image's layout: the image keeps the
    // reply rather than a copy of it.
    uchar *bits = xcb_get_image_data(reply);
    makeOpaque(bits, bytesPerLine, area.width(), area.height());
    return QImage(bits, area.width(), area.height(), bytesPerLine, QImage::Format_RGB32, freeReply,
                  reply);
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

    if (shared) {
        const xcb_query_extension_reply_t *extension =
            xcb_get_extension_data(connection, &xcb_shm_id);
        shared = extension && extension->present;
    }

    const QRect rootArea(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    QList<QImage> images;
    for (const QRect &wanted : areas) {
        const QRect area = wanted.intersected(rootArea);
        if (area.isEmpty())
            return QStringLiteral("A tela está fora da área do servidor X.");
        std::variant<QImage, QString> image;
        if (auto fromShared = shared ? grabShared(connection, screen->root, area) : std::nullopt)
            image = std::move(*fromShared);
        else {
            // A remote server cannot see our segments; nor will the next one.
            shared = false;
            image = grabThroughSocket(connection, screen->root, area);
        }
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
        gone.isEmpty() || X11Windows::waitUntilGone(connection, gone, [&job](auto time) {
            return pause(job, time);
        });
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
        : m_transfer(transfer != Transfer::preferred ? transfer
                     : Memory::hugePages()           ? Transfer::copied
                                                     : Transfer::shared) {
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
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection),
                                                nullptr));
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
