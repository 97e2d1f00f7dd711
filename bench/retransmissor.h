#pragma once
// A relay of kivo-bench's own between the runner and the database server,
// standing in for the network of a site whose server is in another room or
// another town: every chunk of bytes that reaches it is held for half the
// round trip before it goes on, in each direction, so a statement that
// waits for its answer waits the whole round trip. The delay is kept with
// the process's timer slack at its minimum and the last tenth of a
// millisecond spun, so a chunk leaves within a few microseconds of its
// time.
//
// It also counts the round trips the client makes: the times the client
// sends something after the server last answered it (or first, on a new
// connection). That is what a run pays per statement it waits for, whatever
// the statement.

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class Retransmissor {
public:
    Retransmissor() = default;
    ~Retransmissor();
    Retransmissor(const Retransmissor&) = delete;
    Retransmissor& operator=(const Retransmissor&) = delete;

    // Listens on 127.0.0.1 (a port of the system's choosing) and relays each
    // connection to `host`:`porta`. False with a message in `erro`.
    bool iniciar(const QString& host, quint16 porta, QString* erro = nullptr);
    void parar();
    quint16 porta() const { return m_porta; }

    // The round trip it adds, in milliseconds (half of it each way); 0
    // relays at once. Takes effect for the chunks that arrive from then on.
    void definirIdaEVoltaMs(double ms);
    double idaEVoltaMs() const { return m_atrasoNs.load() * 2 / 1e6; }

    // Round trips seen since the last zerar().
    qint64 idasEVoltas() const { return m_idasEVoltas.load(); }
    void zerar() { m_idasEVoltas.store(0); }

private:
    void laco();

    int m_escuta = -1;
    int m_despertar[2] = {-1, -1}; // wakes the loop to stop
    quint16 m_porta = 0;
    QString m_host;
    quint16 m_portaDestino = 0;
    std::atomic<qint64> m_atrasoNs{0}; // each way
    std::atomic<qint64> m_idasEVoltas{0};
    std::atomic<bool> m_parar{false};
    std::thread m_linha;
};
