#include "db/vigia.h"

VigiaComando::~VigiaComando()
{
    {
        std::lock_guard trava(m_mutex);
        m_encerrar = true;
    }
    m_sinal.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void VigiaComando::armar(std::chrono::milliseconds limite, std::function<void()> cancelar)
{
    bool acordar = false;
    {
        std::lock_guard trava(m_mutex);
        m_cancelar = std::move(cancelar);
        m_prazo = std::chrono::steady_clock::now() + limite;
        m_armado = true;
        m_disparou = false;
        // The watch sleeps until an earlier statement's deadline at most;
        // waking it for every statement would cost two thread switches
        // each, and a later deadline can wait until it wakes by itself.
        acordar = m_prazo < m_esperandoAte;
    }
    // Started on first use: a run that never sets a limit costs no thread.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { vigiar(); });
    else if (acordar)
        m_sinal.notify_all();
}

bool VigiaComando::desarmar()
{
    std::lock_guard trava(m_mutex);
    m_armado = false;
    m_cancelar = nullptr;
    return m_disparou;
}

void VigiaComando::vigiar()
{
    std::unique_lock trava(m_mutex);
    for (;;) {
        if (m_encerrar)
            return;
        if (!m_armado) {
            m_esperandoAte = std::chrono::steady_clock::time_point::max();
            m_sinal.wait(trava);
            continue;
        }
        if (std::chrono::steady_clock::now() < m_prazo) {
            m_esperandoAte = m_prazo;
            m_sinal.wait_until(trava, m_prazo);
            continue;
        }
        // Under the lock: desarmar() waits for the cancel to finish.
        m_disparou = true;
        m_armado = false;
        if (m_cancelar)
            m_cancelar();
        m_cancelar = nullptr;
    }
}
