#include "bench/retransmissor.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Monotonic nanoseconds, so a change of the wall clock cannot move a chunk's due time.
qint64 agoraNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Keeps the other flags; reads, sends and accepts then return EAGAIN instead of stalling the
// single loop thread.
void semBloqueio(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Without TCP_NODELAY a short statement could be held back by Nagle's algorithm, adding a delay of
// the kernel's own to the one being simulated.
void semAtrasoNagle(int fd)
{
    const int um = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}

// Waking up this close to a chunk's time, the loop spins instead of
// sleeping: a sleeping thread wakes tens of microseconds late on a busy
// machine.
constexpr qint64 GiroNs = 100000;

// One recv's worth of bytes, due at its arrival time plus the delay; `enviado` counts bytes
// already sent when a send was short, and a `fim` chunk carries no data and stands for the end of
// the stream.
struct Trecho {
    qint64 devido = 0;
    QByteArray dados;
    qsizetype enviado = 0;
    bool fim = false; // the sender closed its side
};

// One direction: read from `de`, written to `para`; `lidoAteOFim` stops it being polled for input
// and `entregueAteOFim` is set once the half-close has been passed on.
struct Sentido {
    int de = -1;
    int para = -1;
    std::deque<Trecho> fila;
    bool lidoAteOFim = false;
    bool entregueAteOFim = false;
};

// Client data arriving while `respondido` is true counts one round trip; server data sets it back.
// Example: two client chunks, then an answer, then one more client chunk count two.
struct Par {
    Sentido ida;   // client to server
    Sentido volta; // server to client
    bool respondido = true; // the server spoke last (or nobody yet)
    bool morto = false;
};

} // namespace

// The thread uses this object, so it must be stopped before the members go away.
Retransmissor::~Retransmissor()
{
    parar();
}

// Calls parar first, so a restart closes the previous listener and thread. Port 0 lets the kernel
// choose, and getsockname reads the chosen port back.
bool Retransmissor::iniciar(const QString& host, quint16 porta, QString* erro)
{
    parar();
    m_host = host;
    m_portaDestino = porta;
    m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    const int um = 1;
    setsockopt(m_escuta, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in endereco {};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    if (m_escuta < 0 || ::bind(m_escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0
        || ::listen(m_escuta, 64) != 0 || ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0
        || ::pipe(m_despertar) != 0) {
        if (erro)
            *erro = QStringLiteral("retransmissor: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        // Closes whatever was already opened; the descriptors that were never opened are still -1
        // and are skipped.
        parar();
        return false;
    }
    // Nonblocking, so the accept loop ends with EAGAIN once no connection is pending.
    semBloqueio(m_escuta);
    m_porta = ntohs(endereco.sin_port);
    // Cleared before the thread starts; a flag left set by an earlier parar would end the new loop
    // at once.
    m_parar = false;
    m_linha = std::thread([this] { laco(); });
    return true;
}

// The byte on the pipe wakes ppoll even when it is waiting with no timeout. The join comes before
// any close, since the thread still uses these descriptors. Calling it again does nothing, because
// each descriptor is left at -1.
void Retransmissor::parar()
{
    if (m_linha.joinable()) {
        m_parar = true;
        const char c = 0;
        [[maybe_unused]] const auto escrito = ::write(m_despertar[1], &c, 1);
        m_linha.join();
    }
    for (int* fd : {&m_escuta, &m_despertar[0], &m_despertar[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_porta = 0;
}

// Stores half the round trip for each way: 3 ms becomes 1 500 000 ns. Chunks already queued keep
// their due time.
void Retransmissor::definirIdaEVoltaMs(double ms)
{
    m_atrasoNs = qint64(ms * 1e6 / 2);
}

void Retransmissor::laco()
{
    // The kernel may otherwise round a sleep up by 50 microseconds.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // A list keeps each Par at a fixed address while `donos` holds pointers to it and new pairs
    // are appended during accept.
    std::list<Par> pares;
    std::vector<pollfd> fds;
    // `fds` and `donos` run in parallel: the listener and the pipe come first, then two entries
    // per pair.
    std::vector<std::pair<Par*, int>> donos; // the pair and side (0 client, 1 server) of each fds entry
    QByteArray buffer(64 * 1024, Qt::Uninitialized);

    // Resolves the host again for each connection and tries each address until one connects. The
    // connect blocks, because the socket is made nonblocking only afterwards.
    const auto conectarDestino = [this]() -> int {
        addrinfo dica {};
        dica.ai_family = AF_UNSPEC;
        dica.ai_socktype = SOCK_STREAM;
        addrinfo* lista = nullptr;
        if (getaddrinfo(m_host.toLocal8Bit().constData(), QByteArray::number(m_portaDestino).constData(), &dica, &lista) != 0)
            return -1;
        int fd = -1;
        for (addrinfo* a = lista; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        freeaddrinfo(lista);
        return fd;
    };

    // Sends what is due in one direction; false when the connection broke.
    const auto entregar = [](Sentido& s, qint64 agora) {
        while (!s.fila.empty() && s.fila.front().devido <= agora) {
            Trecho& t = s.fila.front();
            // Queue order puts the half-close after all the data read before the end.
            if (t.fim) {
                ::shutdown(s.para, SHUT_WR);
                s.entregueAteOFim = true;
                s.fila.pop_front();
                continue;
            }
            const ssize_t n = ::send(s.para, t.dados.constData() + t.enviado, size_t(t.dados.size() - t.enviado), MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            t.enviado += n;
            if (t.enviado < t.dados.size())
                return true; // the rest when the socket can take it
            s.fila.pop_front();
        }
        return true;
    };

    while (!m_parar) {
        fds.clear();
        donos.clear();
        fds.push_back({m_escuta, POLLIN, 0});
        donos.push_back({nullptr, 0});
        fds.push_back({m_despertar[0], POLLIN, 0});
        donos.push_back({nullptr, 0});
        // The earliest due time of a chunk not yet started; -1 leaves ppoll without a timeout.
        qint64 proximo = -1;
        for (Par& p : pares) {
            for (int lado = 0; lado < 2; ++lado) {
                Sentido& sai = lado == 0 ? p.ida : p.volta;  // read from this side
                Sentido& entra = lado == 0 ? p.volta : p.ida; // written to this side
                short eventos = 0;
                if (!sai.lidoAteOFim)
                    eventos |= POLLIN;
                if (!entra.fila.empty() && entra.fila.front().enviado > 0)
                    eventos |= POLLOUT;
                fds.push_back({lado == 0 ? p.ida.de : p.volta.de, eventos, 0});
                donos.push_back({&p, lado});
                // A chunk half sent waits for the socket (POLLOUT), not the clock.
                if (!sai.fila.empty() && sai.fila.front().enviado == 0
                    && (proximo < 0 || sai.fila.front().devido < proximo))
                    proximo = sai.fila.front().devido;
            }
        }
        timespec espera {};
        timespec* esperaPtr = nullptr;
        if (proximo >= 0) {
            const qint64 falta = proximo - agoraNs();
            // Sleeps until GiroNs before the due time, then polls with a zero timeout and spins.
            // Example: a chunk due in 350 µs means a 250 µs sleep, then 100 µs of spinning; a
            // chunk already late gives 0.
            const qint64 dormir = falta > GiroNs ? falta - GiroNs : 0;
            espera.tv_sec = time_t(dormir / 1000000000);
            espera.tv_nsec = long(dormir % 1000000000);
            esperaPtr = &espera;
        }
        if (::ppoll(fds.data(), nfds_t(fds.size()), esperaPtr, nullptr) < 0 && errno != EINTR)
            break;
        // Any event on the pipe means parar was called.
        if (fds[1].revents)
            break;
        // Accepts every pending client; a client whose destination cannot be reached is closed at
        // once.
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int cliente = ::accept(m_escuta, nullptr, nullptr);
                if (cliente < 0)
                    break;
                const int servidor = conectarDestino();
                if (servidor < 0) {
                    ::close(cliente);
                    continue;
                }
                for (int fd : {cliente, servidor}) {
                    semBloqueio(fd);
                    semAtrasoNagle(fd);
                }
                Par p;
                p.ida.de = cliente;
                p.ida.para = servidor;
                p.volta.de = servidor;
                p.volta.para = cliente;
                pares.push_back(std::move(p));
            }
        }
        // Read once per pass, so a new delay applies to chunks read from here on.
        const qint64 atraso = m_atrasoNs.load();
        for (size_t i = 2; i < fds.size(); ++i) {
            Par& p = *donos[i].first;
            // POLLHUP and POLLERR also lead to a recv, which is how a closed or failed side is
            // noticed.
            if (p.morto || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Sentido& s = donos[i].second == 0 ? p.ida : p.volta;
            if (s.lidoAteOFim)
                continue;
            const ssize_t n = ::recv(s.de, buffer.data(), size_t(buffer.size()), 0);
            const qint64 agora = agoraNs();
            if (n > 0) {
                if (donos[i].second == 0) {
                    if (p.respondido)
                        ++m_idasEVoltas;
                    p.respondido = false;
                } else {
                    p.respondido = true;
                }
                s.fila.push_back(Trecho{agora + atraso, QByteArray(buffer.constData(), n), 0, false});
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                s.lidoAteOFim = true;
                s.fila.push_back(Trecho{agora + atraso, {}, 0, true});
            }
        }
        const qint64 agora = agoraNs();
        for (Par& p : pares) {
            // Once both ends of the stream have been passed on, the pair is finished.
            if (!entregar(p.ida, agora) || !entregar(p.volta, agora))
                p.morto = true;
            if (p.ida.entregueAteOFim && p.volta.entregueAteOFim)
                p.morto = true;
        }
        // Pairs are removed only after every `fds` entry of this pass has been used, so no pointer
        // in `donos` refers to a removed pair.
        for (auto it = pares.begin(); it != pares.end();) {
            if (it->morto) {
                ::close(it->ida.de);
                ::close(it->volta.de);
                it = pares.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Chunks not yet due when the loop stops are discarded with their pairs.
    for (Par& p : pares) {
        ::close(p.ida.de);
        ::close(p.volta.de);
    }
}
