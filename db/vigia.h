#pragma once
// The command timeout kept on the client, the way the original's data access
// layer kept it: a statement that runs past its limit is cancelled from a
// watch thread while the caller waits for it. Switching between limits
// (500 seconds for a look-up, 60 for the rest) then costs nothing on the
// server; sending the server a new limit before every statement would cost
// a round trip each time.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class VigiaComando {
public:
    VigiaComando() = default;
    ~VigiaComando();
    VigiaComando(const VigiaComando&) = delete;
    VigiaComando& operator=(const VigiaComando&) = delete;

    // Watches the statement about to run: unless desarmar() comes first,
    // `cancelar` runs on the watch thread once `limite` has passed.
    void armar(std::chrono::milliseconds limite, std::function<void()> cancelar);
    // Ends the watch; true when the limit passed and the statement was
    // cancelled. A cancel under way is waited for, so the caller never
    // sees its statement handle used after this returns.
    bool desarmar();

private:
    void vigiar();

    std::mutex m_mutex;
    std::condition_variable m_sinal;
    std::thread m_thread;
    std::function<void()> m_cancelar;
    std::chrono::steady_clock::time_point m_prazo;
    std::chrono::steady_clock::time_point m_esperandoAte = std::chrono::steady_clock::time_point::max();
    bool m_armado = false;
    bool m_disparou = false;
    bool m_encerrar = false;
};
