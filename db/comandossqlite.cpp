#include "db/comandossqlite.h"

#include "db/registros.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

#include <cstring>

namespace {

// The driver's own texts for the same failures (its translation context
// too), so that a message or a test reads the same either way.
QString textoDriver(const char* texto)
{
    return QCoreApplication::translate("QSQLiteResult", texto);
}

QSqlError erroSqlite(sqlite3* conexao, const char* texto, QSqlError::ErrorType tipo, int codigo)
{
    return QSqlError(textoDriver(texto), QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(conexao))), tipo,
                     QString::number(codigo));
}

int vincularTexto(sqlite3_stmt* comando, int posicao, const QString& texto)
{
    return sqlite3_bind_text16(comando, posicao, texto.utf16(), int(texto.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// A value bound as the driver binds it: by its type, text for the types
// SQLite has no storage class of.
int vincular(sqlite3_stmt* comando, int posicao, const QVariant& valor)
{
    if (valor.isNull())
        return sqlite3_bind_null(comando, posicao);
    switch (valor.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = valor.toByteArray();
        return sqlite3_bind_blob(comando, posicao, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(comando, posicao, valor.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(comando, posicao, valor.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(comando, posicao, valor.toLongLong());
    case QMetaType::QDateTime:
        return vincularTexto(comando, posicao, valor.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return vincularTexto(comando, posicao, valor.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return vincularTexto(comando, posicao, valor.toString());
    }
}

QVariant coluna(sqlite3_stmt* comando, int i)
{
    switch (sqlite3_column_type(comando, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(comando, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(comando, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(comando, i)), sqlite3_column_bytes(comando, i));
    default:
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(comando, i)),
                       sqlite3_column_bytes16(comando, i) / qsizetype(sizeof(QChar)));
    }
}

QStringList nomesColunas(sqlite3_stmt* comando)
{
    QStringList nomes;
    const int n = sqlite3_column_count(comando);
    nomes.reserve(n);
    for (int i = 0; i < n; ++i)
        nomes << QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(comando, i))).remove(u'"');
    return nomes;
}

// The text as the driver hands it to SQLite: each "?" outside quotes
// becomes ":0", ":1"... An expression column without a name is named by
// its text, so the same text names it the same.
QString comMarcasNomeadas(const QString& texto)
{
    if (!texto.contains(u'?'))
        return texto;
    QString r;
    r.reserve(texto.size() + texto.size() / 4);
    QChar fecha;
    int n = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (!fecha.isNull()) {
            // "]]" inside brackets is a bracket, not the end.
            if (c == fecha && fecha == u']' && i + 1 < texto.size() && texto[i + 1] == u']') {
                r += c;
                ++i;
            } else if (c == fecha) {
                fecha = QChar();
            }
            r += c;
        } else if (c == u'?') {
            r += u':' + QString::number(n++);
        } else {
            if (c == u'\'' || c == u'"' || c == u'`')
                fecha = c;
            else if (c == u'[')
                fecha = u']';
            r += c;
        }
    }
    return r;
}

} // namespace

ComandosSqlite::~ComandosSqlite()
{
    esquecer();
}

sqlite3* ComandosSqlite::conexaoDe(const QVariant& handle)
{
    if (!handle.isValid() || !handle.constData() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void ComandosSqlite::esquecer()
{
    for (sqlite3_stmt* comando : std::as_const(m_comandos))
        sqlite3_finalize(comando);
    m_comandos.clear();
}

void ComandosSqlite::descartar(const QString& texto)
{
    if (sqlite3_stmt* comando = m_comandos.take(texto))
        sqlite3_finalize(comando);
}

sqlite3_stmt* ComandosSqlite::preparado(sqlite3* conexao, const QString& texto, QSqlError& erro)
{
    // Statements belong to the connection that prepared them.
    if (conexao != m_conexao) {
        esquecer();
        m_conexao = conexao;
    }
    if (sqlite3_stmt* comando = m_comandos.value(texto))
        return comando;
    // A run uses a few dozen shapes; a caller that builds unbounded shapes
    // must not make the cache grow without end.
    if (m_comandos.size() >= 256)
        esquecer();
    sqlite3_stmt* comando = nullptr;
    const void* resto = nullptr;
    const QString sql = comMarcasNomeadas(texto);
    const int rc = sqlite3_prepare16_v2(conexao, sql.utf16(), int((sql.size() + 1) * sizeof(QChar)), &comando, &resto);
    if (rc != SQLITE_OK) {
        erro = erroSqlite(conexao, "Unable to execute statement", QSqlError::StatementError, rc);
        sqlite3_finalize(comando);
        return nullptr;
    }
    // One statement per text, as the driver allows.
    if (resto && !QString(static_cast<const QChar*>(resto)).trimmed().isEmpty()) {
        erro = erroSqlite(conexao, "Unable to execute multiple statements at a time", QSqlError::StatementError, SQLITE_MISUSE);
        sqlite3_finalize(comando);
        return nullptr;
    }
    if (!comando) {
        // Only blanks or a comment: nothing to run, as the driver has it.
        erro = QSqlError(textoDriver("Unable to execute statement"), QString(), QSqlError::StatementError);
        return nullptr;
    }
    m_comandos.insert(texto, comando);
    return comando;
}

bool ComandosSqlite::executar(sqlite3* conexao, const QString& texto, const QVariantList& valores, Registros* tudo,
                              QVariant* valor, QSqlError& erro)
{
    if (tudo)
        tudo->limpar();
    if (valor)
        *valor = QVariant();
    if (!conexao) {
        erro = QSqlError(textoDriver("Unable to fetch row"), textoDriver("No query"), QSqlError::ConnectionError);
        return false;
    }
    sqlite3_stmt* const comando = preparado(conexao, texto, erro);
    if (!comando)
        return false;
    if (sqlite3_bind_parameter_count(comando) != valores.size()) {
        erro = QSqlError(textoDriver("Parameter count mismatch"), QString(), QSqlError::StatementError);
        return false;
    }
    for (int i = 0; i < valores.size(); ++i) {
        if (const int rc = vincular(comando, i + 1, valores[i]); rc != SQLITE_OK) {
            erro = erroSqlite(conexao, "Unable to bind parameters", QSqlError::StatementError, rc);
            sqlite3_reset(comando);
            descartar(texto);
            return false;
        }
    }
    QList<QVariantList> linhas;
    const int colunas = sqlite3_column_count(comando);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(comando)) == SQLITE_ROW) {
        if (valor) {
            *valor = coluna(comando, 0);
            rc = SQLITE_DONE;
            break;
        }
        if (!tudo) {
            rc = SQLITE_DONE;
            break;
        }
        QVariantList linha;
        linha.reserve(colunas);
        for (int i = 0; i < colunas; ++i)
            linha << coluna(comando, i);
        linhas << std::move(linha);
    }
    if (rc != SQLITE_DONE) {
        // The reset gives the statement's own code and message for the
        // generic ones (a broken constraint is reported by the step as
        // SQLITE_ERROR or SQLITE_CONSTRAINT).
        const int codigo = (rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT) ? sqlite3_reset(comando) : rc;
        erro = erroSqlite(conexao, "Unable to fetch row", QSqlError::ConnectionError, codigo);
        sqlite3_reset(comando);
        descartar(texto);
        if (valor)
            *valor = QVariant();
        return false;
    }
    sqlite3_reset(comando);
    sqlite3_clear_bindings(comando);
    if (tudo)
        tudo->definir(nomesColunas(comando), std::move(linhas));
    return true;
}
