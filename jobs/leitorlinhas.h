#pragma once
// The import files as the run frame reads them: what a file is before any
// of its lines is read (a device refused, the encoding picked), and its
// lines one at a time, as Windows-1252 or UTF-8 text.
//
// Files are streamed: only the current line is held in memory, whatever the
// size of the file.

#include <QByteArray>
#include <QFile>
#include <QString>


// Reads a file line by line. A line ends at CR LF, at a CR alone or at a LF
// alone; a last line without an end still counts, and a file that ends with
// a line end has no empty line after it.
class LeitorLinhas {
public:
    // False with the failure in Err() when the file cannot be opened.
    bool abrir(const QString& caminho);
    void fechar();
    // Lines decoded as UTF-8 instead of Windows-1252 (ExaminarArquivo says
    // which a file is).
    void definirUtf8(bool utf8) { m_utf8 = utf8; }
    // The next line (decoded, without its end); false at the end of the
    // file or when reading failed (then falhou() and Err()).
    bool proxima(QString& linha);
    // The same without decoding, for counting.
    bool pular();
    bool falhou() const { return m_falhou; }
    // The line just read was longer than LimiteLinha: it came back empty,
    // and nothing of it was held.
    bool linhaLonga() const { return m_linhaLonga; }
    static constexpr qsizetype LimiteLinha = 1024 * 1024;

private:
    bool proximoTrecho(const char*& inicio, qsizetype& tamanho);
    bool encher();

    QFile m_arquivo;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_fimArquivo = false;
    bool m_falhou = false;
    bool m_inicioVisto = false;
    bool m_linhaLonga = false;
    bool m_utf8 = false;
    QString m_caminho;
};

// What a file is, found before any line of it is read: the frame refuses
// what it cannot read as lines of text, and picks the decoding.
struct ExameArquivo {
    bool aberto = false;   // it could be read; otherwise Err() says why
    QString naoComum;      // a device, FIFO or socket: what it is (and nothing was read)
    qint64 tamanho = 0;
    // "UTF-16 LE", "UTF-16 BE", "UTF-32 LE", "UTF-32 BE": a byte-order mark
    // of these, or NUL bytes in most of the first lines. Refused.
    QString unicodeLargo;
    // Valid UTF-8 that holds characters outside ASCII, or the UTF-8 mark
    // at the start: read as UTF-8. Anything else is Windows-1252.
    bool utf8 = false;
    QString hash;          // SHA-256 in hex, when asked for
};
// Reads the whole file once (a device or FIFO not at all).
ExameArquivo ExaminarArquivo(const QString& caminho, bool comHash);
// What a path that exists but is not a regular file is ("FIFO", "dispositivo
// de caracteres"...); empty for a regular file, a folder or no file.
QString TipoArquivoNaoComum(const QString& caminho);
QString TextoArquivoNaoComum(const QString& caminho, const QString& tipo);
QString TextoUnicodeLargo(const QString& caminho, const QString& codificacao);

// Number of lines of a file as LeitorLinhas reads them; -1 with Err() set
// when it cannot be read.
qint64 ContarLinhas(const QString& caminho);
