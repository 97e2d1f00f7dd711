#include "db/conexao.h"

#include "db/erro.h"
#include "db/ini.h"

#include <QAtomicInt>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include <sql.h>

namespace {

QHash<QString, QString> partesConexao(const QString& texto)
{
    // "Chave=valor;Chave=valor": keys matched without regard to case.
    // Conectar joins the values as they are, so a password or a file name
    // may itself hold ";" (or "="): a piece that does not begin with one of
    // the keys Conectar writes belongs to the value before it.
    static const QStringList chaves = {
        QStringLiteral("provider"), QStringLiteral("password"), QStringLiteral("pwd"),
        QStringLiteral("persist security info"), QStringLiteral("user id"), QStringLiteral("data source"),
        QStringLiteral("initial catalog"), QStringLiteral("plsqlrset")};
    QHash<QString, QString> partes;
    QString ultima;
    QStringList pedacos = texto.split(u';');
    if (!pedacos.isEmpty() && pedacos.last().isEmpty())
        pedacos.removeLast(); // the ";" that closes the string
    for (const QString& item : pedacos) {
        const int igual = item.indexOf(u'=');
        const QString chave = igual < 0 ? QString() : item.left(igual).trimmed().toLower();
        if (chaves.contains(chave) || (ultima.isEmpty() && igual >= 0)) {
            ultima = chave;
            partes.insert(chave, item.mid(igual + 1));
        } else if (!ultima.isEmpty()) {
            partes[ultima] += u';' + item;
        }
    }
    return partes;
}

// An ODBC attribute value, braced when it holds characters that would end it.
QString valorOdbc(const QString& v)
{
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=')
        || v.startsWith(u' ') || v.endsWith(u' ')) {
        QString e = v;
        e.replace(QStringLiteral("}"), QStringLiteral("}}"));
        return u'{' + e + u'}';
    }
    return v;
}

// Qt's ODBC driver puts "DSN=" in front of any name that does not look like
// a full connection string (no DRIVER=, SERVER= or file DSN), which would turn
// "DSN=x;UID=y;" into "DSN=DSN=x;...": such a name is handed over without it.
QString nomeParaQodbc(const QString& s)
{
    const bool completa = s.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive)
        || s.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive)
        || s.contains(QStringLiteral("SERVER="), Qt::CaseInsensitive);
    if (!completa && s.startsWith(QStringLiteral("DSN="), Qt::CaseInsensitive))
        return s.mid(4);
    return s;
}

QString nomeDriver(const QString& escolhido, const char* padrao)
{
    return escolhido.trimmed().isEmpty() ? QString::fromLatin1(padrao) : escolhido.trimmed();
}

} // namespace

ConexaoBanco::ConexaoBanco()
{
    static QAtomicInt contador;
    m_nome = QStringLiteral("kivo_conexao_%1").arg(contador.fetchAndAddRelaxed(1));
}

ConexaoBanco::~ConexaoBanco()
{
    fechar();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_nome))
        QSqlDatabase::removeDatabase(m_nome);
}

QSqlDatabase ConexaoBanco::banco() const
{
    // Kept rather than looked up by name: the look-up takes a global lock,
    // several times per statement.
    return m_db;
}

ConexaoBanco::Destino ConexaoBanco::traduzir(const QString& s, Produto produto, const QString& driverOdbc)
{
    const auto p = partesConexao(s);
    const QString provedor = p.value(QStringLiteral("provider")).trimmed().toUpper();
    Destino d;
    if (produto == Produto::Sqlite || provedor == u"SQLITE") {
        d.driver = QStringLiteral("QSQLITE");
        d.nomeBanco = p.value(QStringLiteral("data source"));
        d.valido = !d.nomeBanco.isEmpty();
        return d;
    }
    d.driver = QStringLiteral("QODBC");
    QStringList odbc;
    if (provedor == u"SQLOLEDB.1") {
        odbc << QStringLiteral("DRIVER={%1}").arg(nomeDriver(driverOdbc, "FreeTDS"))
             << QStringLiteral("SERVER=") + valorOdbc(p.value(QStringLiteral("data source")))
             << QStringLiteral("DATABASE=") + valorOdbc(p.value(QStringLiteral("initial catalog")))
             << QStringLiteral("UID=") + valorOdbc(p.value(QStringLiteral("user id")))
             << QStringLiteral("PWD=") + valorOdbc(p.value(QStringLiteral("pwd")));
    } else if (provedor == u"ORAOLEDB.ORACLE.1") {
        odbc << QStringLiteral("DRIVER={%1}").arg(nomeDriver(driverOdbc, "Oracle"))
             << QStringLiteral("DBQ=") + valorOdbc(p.value(QStringLiteral("data source")))
             << QStringLiteral("UID=") + valorOdbc(p.value(QStringLiteral("user id")))
             << QStringLiteral("PWD=") + valorOdbc(p.value(QStringLiteral("password")));
    } else if (provedor == u"MSDASQL.1") {
        odbc << QStringLiteral("DSN=") + valorOdbc(p.value(QStringLiteral("data source")));
        if (p.contains(QStringLiteral("user id")))
            odbc << QStringLiteral("UID=") + valorOdbc(p.value(QStringLiteral("user id")));
        if (p.contains(QStringLiteral("password")))
            odbc << QStringLiteral("PWD=") + valorOdbc(p.value(QStringLiteral("password")));
        // The jobs count on a failed statement inside a line's transaction
        // leaving the transaction alive, as SQL Server does. PostgreSQL
        // aborts the whole transaction instead, unless the driver rolls back
        // only the statement (a savepoint before each one): psqlODBC's
        // rollback level 2, pinned here rather than left to the data source.
        //
        // The driver's own preparation: the savepoint then travels in the
        // same message as the statement, one round trip where server-side
        // preparation takes two (and the transaction's BEGIN goes with its
        // first statement). The values are still bound: the driver writes
        // them as literals with the server's quoting.
        if (produto == Produto::PostgreSql)
            odbc << QStringLiteral("Protocol=7.4-2") << QStringLiteral("UseServerSidePrepare=0");
    } else {
        return d;
    }
    d.nomeBanco = odbc.join(u';') + u';';
    d.valido = true;
    return d;
}

bool ConexaoBanco::abrir(const QString& stringConexao, Produto produto)
{
    // A failure of the connection that was closed says nothing of this one.
    limparFalhaGrave();
    limparImpasse();
    // Before the old connection can be closed (by the removal below or by
    // the open): SQLite does not close a connection with statements alive.
    esquecerPreparados();
    m_sqlite = false;
    const Destino d = traduzir(stringConexao, produto, m_driverOdbc);
    if (!d.valido) {
        Err().definir(CodigoErro::FalhaGenerica, QStringLiteral("Conexao"),
                      QStringLiteral("Cadeia de conexão sem provedor reconhecido."));
        return false;
    }
    if (QSqlDatabase::contains(m_nome)) {
        QSqlDatabase antigo = QSqlDatabase::database(m_nome, false);
        if (antigo.driverName() != d.driver) {
            antigo = QSqlDatabase();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_nome);
        }
    }
    QSqlDatabase db = QSqlDatabase::contains(m_nome) ? QSqlDatabase::database(m_nome, false)
                                                      : QSqlDatabase::addDatabase(d.driver, m_nome);
    m_db = db;
    if (!db.isValid()) {
        Err().definir(CodigoErro::FalhaGenerica, d.driver,
                      QStringLiteral("Driver de banco de dados %1 não disponível.").arg(d.driver));
        return false;
    }
    db.setDatabaseName(d.driver == u"QODBC" ? nomeParaQodbc(d.nomeBanco) : d.nomeBanco);
    if (d.driver == u"QSQLITE")
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    else
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30"));
    m_executor = nullptr;
    m_dialeto = Dialeto(produto);
    m_nivelTransacao = 0;
    m_chavesTravadas.clear();
    if (!db.open()) {
        registrarFalha(db.lastError(), true);
        return false;
    }
    m_sqlite = d.driver == u"QSQLITE";
    if (produto == Produto::PostgreSql) {
        // The limit is the client's (a role's default on the server would
        // cut a look-up that may run 500 seconds).
        QStringList ajustes{QStringLiteral("SET statement_timeout = 0")};
        if (m_commitAssincrono)
            ajustes << QStringLiteral("SET synchronous_commit = off");
        for (const QString& ajuste : std::as_const(ajustes)) {
            QSqlQuery q(db);
            if (!q.exec(ajuste)) {
                registrarFalha(q.lastError());
                db.close();
                return false;
            }
            q.finish();
        }
        // Indexes the jobs' look-ups need that databases made before them
        // lack: a registration with a letter is compared upper-cased, which
        // the index on MATRICULA as stored cannot serve, and a customer is
        // named by its code alone, which is not the first column of the
        // key; without them each such look-up reads the whole table. They
        // are made here, once (the catalogue is read first, so no lock is
        // taken when they exist). A database without the table, or a login
        // that may not create indexes, goes on without them: it is speed,
        // not data.
        static const struct {
            const char* tabela;
            const char* indice;
            const char* criar;
        } indices[] = {
            {"rc_cli_conv_rc_cli", "ix_rc_cli_conv_rc_cli_matricula_upper",
             "CREATE INDEX IF NOT EXISTS IX_RC_CLI_CONV_RC_CLI_MATRICULA_UPPER ON RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, UPPER(MATRICULA))"},
            {"rc_cli", "ix_rc_cli_cd_cli", "CREATE INDEX IF NOT EXISTS IX_RC_CLI_CD_CLI ON RC_CLI (CD_CLI)"},
        };
        QSqlQuery q(db);
        for (const auto& i : indices) {
            if (q.exec(QStringLiteral("SELECT 1 WHERE to_regclass('%1') IS NOT NULL AND to_regclass('%2') IS NULL")
                           .arg(QLatin1String(i.tabela), QLatin1String(i.indice)))
                && q.next()) {
                q.finish();
                q.exec(QLatin1String(i.criar));
            }
            q.finish();
        }
    }
    if (d.driver == u"QSQLITE") {
        // The write-ahead journal lets readers and the importer work at the
        // same time; NORMAL synchronisation is safe with it and avoids one
        // disk flush per committed line.
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.finish();
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.finish();
        // Every committed line appends its pages to the journal; copying
        // them back to the database every 1,000 pages (the default) copies
        // the pages every line touches (the journal of runs, the last page
        // of each table) over and over, with a flush each time.
        q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=10000"));
        q.finish();
        // 32 MiB of pages instead of 2: a large agreement's members, and a
        // loyalty file's customers with their cards, are looked up in no
        // particular order. With the default cache a member line cost half
        // as much again at 50,000 members as at 5,000; with 16 MiB a
        // loyalty load of existing customers (200,000 with cards) still
        // read about four pages a line back from the file, and 32 MiB gave
        // it a sixth more lines a second of CPU. 64 MiB gave no more.
        q.exec(QStringLiteral("PRAGMA cache_size=-32768"));
        q.finish();
        // Each line's savepoint, and each INSERT into a table with unique
        // indexes, keeps the pages it changes in a statement journal. Past
        // 64 KiB in a transaction (a customer row touches a page in each of
        // the table's five indexes) SQLite moves that journal to a file in
        // /var/tmp, made and deleted once a group, and writes every page it
        // journals there: two writes a page, about a fifth of a loyalty
        // load's time. The journal lives only as long as the group's
        // transaction, so memory holds it.
        q.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
        q.finish();
        // A registration with a letter is compared without regard to case
        // (NOCASE), which the index on MATRICULA as stored cannot serve:
        // each such look-up read every member of the agreement. Databases
        // made before this index get it here, once (when it exists this
        // only reads the schema). One without the table, or opened
        // read-only, goes on without it: it is speed, not data.
        q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_RC_CLI_CONV_RC_CLI_MATRICULA_NOCASE"
                              " ON RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, MATRICULA COLLATE NOCASE)"));
        q.finish();
        // A customer named by its code alone: the code is not the first
        // column of the key.
        q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_RC_CLI_CD_CLI ON RC_CLI (CD_CLI)"));
        q.finish();
    }
    return true;
}

bool ConexaoBanco::estaAberta() const
{
    if (m_executor)
        return true;
    return m_db.isValid() && m_db.isOpen();
}

void ConexaoBanco::simular(ExecutorSql* executor, Produto produto)
{
    if (executor && !m_executor)
        m_dialetoReal = m_dialeto;
    if (executor) {
        m_dialeto = Dialeto(produto);
    } else if (m_executor) {
        m_dialeto = m_dialetoReal;
    }
    m_executor = executor;
    m_nivelTransacao = 0;
    m_chavesTravadas.clear();
}

QList<std::pair<QString, QString>> ColunasDeclaradas(QSqlDatabase db, const QString& tabela, bool postgres)
{
    QList<std::pair<QString, QString>> colunas;
    QSqlQuery q(db);
    bool lido = false;
    if (postgres) {
        q.prepare(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = ?"));
        q.addBindValue(tabela.toLower());
        lido = q.exec();
    } else {
        lido = q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
    }
    if (lido)
        while (q.next())
            colunas.append({q.value(postgres ? 0 : 1).toString(), q.value(postgres ? 1 : 2).toString()});
    return colunas;
}

const QHash<QString, ConexaoBanco::TipoColuna>& ConexaoBanco::tiposColunas(const QString& tabela)
{
    // Names are kept in capitals; the jobs write them so, and only another
    // spelling pays for the conversion.
    auto it = m_tiposColunas.find(tabela);
    if (it == m_tiposColunas.end())
        it = m_tiposColunas.find(tabela.toUpper());
    if (it == m_tiposColunas.end()) {
        const QString chave = tabela.toUpper();
        static const QRegularExpression decimal(QStringLiteral("^(?:NUMERIC|DECIMAL)\\((\\d+),(\\d+)\\)$"));
        QHash<QString, TipoColuna> tipos;
        const bool postgres = produto() == Produto::PostgreSql;
        const QList<std::pair<QString, QString>> colunas = ColunasDeclaradas(banco(), tabela, postgres);
        for (const auto& [coluna, declarado] : colunas) {
            TipoColuna t;
            t.declarado = declarado;
            t.nome = t.declarado.toUpper().remove(u' ');
            if (postgres) {
                // The server checks ranges and rounds decimals itself;
                // it only takes a fraction for a whole-number column
                // (rounding it) where a bound value used to be refused.
                if (t.nome == u"INTEGER" || t.nome == u"SMALLINT" || t.nome == u"BIGINT") {
                    t.classe = TipoColuna::Classe::Inteiro;
                    t.limite = std::numeric_limits<double>::infinity();
                    t.minimo = -t.limite;
                }
            } else if (t.nome == u"INTEGER" || t.nome == u"INT" || t.nome == u"SMALLINT" || t.nome == u"BIGINT"
                       || t.nome == u"TINYINT") {
                t.classe = TipoColuna::Classe::Inteiro;
                t.limite = t.nome == u"SMALLINT" ? 32768.0 : t.nome == u"BIGINT" ? 9223372036854775808.0
                                               : t.nome == u"TINYINT"              ? 256.0
                                                                                   : 2147483648.0;
                t.minimo = t.nome == u"TINYINT" ? 0.0 : -t.limite;
            } else if (const auto m = decimal.match(t.nome); m.hasMatch()) {
                t.classe = TipoColuna::Classe::Decimal;
                t.escala = m.captured(2).toInt();
                t.limite = std::pow(10.0, m.captured(1).toInt() - t.escala);
            }
            tipos.insert(coluna.toUpper(), t);
        }
        it = m_tiposColunas.insert(chave, tipos);
    }
    return *it;
}

bool ConexaoBanco::ajustarAoTipo(const QString& tabela, RegistroSql& registro)
{
    const bool postgres = produto() == Produto::PostgreSql;
    if (m_executor || (produto() != Produto::Sqlite && !postgres))
        return true;
    const QHash<QString, TipoColuna>* it = &tiposColunas(tabela);
    for (qsizetype i = 0; i < registro.tamanho(); ++i) {
        const ValorSql& v = registro.valores()[i];
        if (v.tipo() != ValorSql::Tipo::Inteiro && v.tipo() != ValorSql::Tipo::Decimal)
            continue;
        const QString& coluna = registro.campos()[i];
        auto t = it->constFind(coluna);
        if (t == it->cend())
            t = it->constFind(coluna.toUpper());
        if (t == it->cend() || t->classe == TipoColuna::Classe::Outro)
            continue;
        const double numero = v.valor().toDouble();
        const auto recusar = [&](const QString& motivo) {
            Err().definir(CodigoErro::ComandoRejeitado, banco().driverName(),
                          QStringLiteral("%1: %2 = %3 (%4)").arg(motivo, coluna, v.textoLiteral().trimmed(), t->nome));
            return false;
        };
        if (!std::isfinite(numero))
            return recusar(QStringLiteral("valor numérico fora do intervalo"));
        if (t->classe == TipoColuna::Classe::Inteiro) {
            // A fraction for a whole-number column is refused, as
            // PostgreSQL refuses it as a bound value.
            if (std::trunc(numero) != numero)
                return recusar(QStringLiteral("valor não inteiro para coluna inteira"));
            if (numero >= t->limite || numero < t->minimo)
                return recusar(QStringLiteral("inteiro fora do intervalo"));
            continue;
        }
        // A whole number within the column's range needs no rounding.
        if (std::trunc(numero) == numero && std::fabs(numero) < t->limite && std::fabs(numero) < 1e15)
            continue;
        const double fator = std::pow(10.0, t->escala);
        // Half away from zero, on the decimal text rather than the binary
        // value (10.555 is 10.56, as the servers give it).
        const double arredondado = std::round(QString::number(numero * fator, 'f', 6).toDouble()) / fator;
        if (std::fabs(arredondado) >= t->limite)
            return recusar(QStringLiteral("estouro de campo numérico"));
        if (arredondado != numero)
            registro.trocarValor(i, ValorSql::decimal(arredondado).comLiteral(v.textoLiteral()));
    }
    return true;
}

void ConexaoBanco::esquecerPreparados()
{
    for (auto it = m_preparados.begin(); it != m_preparados.end(); ++it)
        it->finish();
    m_preparados.clear();
    m_comandosSqlite.esquecer();
}

void ConexaoBanco::fechar()
{
    limparImpasse();
    m_chavesTravadas.clear();
    esquecerPreparados();
    m_tiposColunas.clear();
    if (QSqlDatabase::contains(m_nome)) {
        QSqlDatabase db = banco();
        if (db.isOpen())
            db.close();
    }
    m_nivelTransacao = 0;
}

void ConexaoBanco::registrarFalha(const QSqlError& erro, bool naAbertura)
{
    const QString codigo = erro.nativeErrorCode();
    QString texto = erro.text().trimmed();
    if (texto.isEmpty())
        texto = QStringLiteral("Falha sem descrição do banco de dados.");
    // SQLSTATE class 08 is a connection exception; psqlODBC and FreeTDS also
    // report a dropped server with these texts (psqlODBC says "terminating
    // connection" once, then "...unable due to the connection lost").
    const QString t = texto.toLower();
    bool conexaoPerdida = naAbertura || !estaAberta();
    if (banco().driverName() == u"QSQLITE") {
        // Qt files every failure of a running SQLite statement, a broken
        // constraint included, as a connection error; the result code tells
        // the truth: busy, locked, I/O error, cannot open, not a database.
        const int primario = codigo.toInt() & 0xFF;
        conexaoPerdida = conexaoPerdida || primario == 5 || primario == 6 || primario == 10 || primario == 14 || primario == 26;
    } else {
        conexaoPerdida = conexaoPerdida || erro.type() == QSqlError::ConnectionError
            || codigo.startsWith(QStringLiteral("08")) || codigo.contains(QStringLiteral(";08"))
            || t.contains(QStringLiteral("server closed the connection")) || t.contains(QStringLiteral("no connection to the server"))
            || t.contains(QStringLiteral("communication link failure")) || t.contains(QStringLiteral("could not connect"))
            || t.contains(QStringLiteral("connection refused")) || t.contains(QStringLiteral("terminating connection"))
            || t.contains(QStringLiteral("connection lost")) || t.contains(QStringLiteral("connection was lost"))
            || t.contains(QStringLiteral("connection dead")) || t.contains(QStringLiteral("could not send"));
    }
    const QString origem = banco().driverName().isEmpty() ? QStringLiteral("Conexao") : banco().driverName();
    bool grave = conexaoPerdida;
    if (banco().driverName() == u"QSQLITE") {
        // Read only, corrupt, disk full: the database, not the statement.
        const int primario = codigo.toInt() & 0xFF;
        grave = grave || primario == 8 || primario == 11 || primario == 13;
    } else {
        // PostgreSQL's classes for resources (disk full), operator
        // intervention (shutdown) and system errors; a read-only
        // transaction (a standby).
        grave = grave || codigo.startsWith(QStringLiteral("53")) || codigo.startsWith(QStringLiteral("57P"))
            || codigo.startsWith(QStringLiteral("58")) || codigo == u"25006" || t.contains(QStringLiteral("no space left"))
            || t.contains(QStringLiteral("read-only"));
    }
    Err().definir(conexaoPerdida ? CodigoErro::FalhaGenerica : CodigoErro::ComandoRejeitado, origem, texto);
    if (!naAbertura)
        ++m_comandosRecusados;
    if (grave)
        m_falhaGrave = Err();
    else if (ehImpasse(codigo, t))
        m_impasse = Err();
}

bool ConexaoBanco::ehImpasse(const QString& codigo, const QString& t)
{
    // A deadlock's victim (PostgreSQL's "deadlock detected", SQL Server's
    // error 1205) and a transaction the server could not serialize: the
    // other session goes on, and this one's line is run again.
    return t.contains(QStringLiteral("deadlock")) || t.contains(QStringLiteral("could not serialize")) || codigo == u"1205"
        || codigo == u"40001" || codigo == u"40P01";
}

bool ConexaoBanco::falhaDoExecutor()
{
    if (ehImpasse(QString(), Err().descricao.toLower()))
        m_impasse = Err();
    return false;
}

bool ConexaoBanco::recusarNoImpasse()
{
    if (!m_impasse.existe())
        return false;
    Err() = m_impasse;
    return true;
}

bool ConexaoBanco::travarChave(const QString& recurso)
{
    if (m_nivelTransacao <= 0) {
        Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Conexao"),
                      QStringLiteral("A chave de %1 só pode ser reservada dentro de uma transação.").arg(recurso));
        return false;
    }
    const QString travar = m_dialeto.travarChave(recurso);
    if (travar.isEmpty() || m_chavesTravadas.contains(recurso))
        return true;
    if (!executar(travar))
        return false;
    if (const QString conferir = m_dialeto.conferirChave(recurso); !conferir.isEmpty()) {
        QVariant modo;
        if (!consultarValor(conferir, modo))
            return false;
        if (modo.toString().trimmed() != Dialeto::chaveTravada()) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Conexao"),
                          QStringLiteral("O banco de dados não concedeu a reserva das chaves de %1 (deadlock ou tempo esgotado).")
                              .arg(recurso));
            m_impasse = Err();
            return false;
        }
    }
    m_chavesTravadas.insert(recurso);
    return true;
}

bool ConexaoBanco::prepararComando()
{
    if (!estaAberta()) {
        Err().definir(CodigoErro::FalhaGenerica, QStringLiteral("Conexao"),
                      QStringLiteral("A conexão com o banco de dados não está aberta."));
        m_falhaGrave = Err();
        return false;
    }
    return true;
}

QString ConexaoBanco::textoTempoEsgotado(int segundos)
{
    return QStringLiteral("Tempo limite do comando esgotado: o banco de dados não respondeu em %1 segundos e o comando foi cancelado.")
        .arg(segundos);
}

bool ConexaoBanco::executarVigiado(QSqlQuery& q, const QString* texto)
{
    const int limite = m_tempoLimite;
    // The statement handle must exist before the statement runs, for the
    // watch to cancel it: a prepared statement has it. On PostgreSQL a
    // text statement is prepared and executed in the same round trip
    // (except savepoints: the driver's own statement-level savepoints
    // around a prepared one would release the job's); on
    // SQL Server a prepared text would run in a scope of its own (a
    // temporary table it makes would vanish with it), so text runs there
    // as it is, without a limit.
    const bool odbc = banco().driverName() == u"QODBC";
    const bool vigiar = limite > 0 && odbc && (!texto || produto() == Produto::PostgreSql);
    bool ok = false;
    if (!vigiar) {
        ok = texto ? q.exec(*texto) : q.exec();
        if (!ok)
            registrarFalha(q.lastError());
        return ok;
    }
    if (texto && !q.prepare(*texto)) {
        registrarFalha(q.lastError());
        return false;
    }
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    SQLHANDLE comando = h.isValid() && h.constData() ? *static_cast<const SQLHANDLE*>(h.constData()) : nullptr;
    if (comando)
        m_vigia.armar(std::chrono::seconds(limite), [comando] { SQLCancel(comando); });
    ok = q.exec();
    const bool cancelado = comando && m_vigia.desarmar();
    if (!ok) {
        registrarFalha(q.lastError());
        if (cancelado && !falhaGrave())
            Err().definir(CodigoErro::ComandoRejeitado, Err().origem, textoTempoEsgotado(limite));
    }
    return ok;
}

bool ConexaoBanco::rodar(const QString& sql, std::optional<QSqlQuery>& q, bool vigiado)
{
    if (!prepararComando() || (vigiado && recusarNoImpasse()))
        return false;
    // A statement that changes tables (a temporary table dropped and made
    // again) may leave a prepared plan of the old table behind.
    const QString inicio = sql.left(12).trimmed().toUpper();
    if (inicio.startsWith(u"CREATE") || inicio.startsWith(u"DROP") || inicio.startsWith(u"ALTER") || inicio.startsWith(u"IF"))
        esquecerPreparados();
    q.emplace(banco());
    q->setForwardOnly(true);
    if (vigiado)
        return executarVigiado(*q, &sql);
    if (q->exec(sql))
        return true;
    registrarFalha(q->lastError());
    return false;
}

bool ConexaoBanco::executar(const QString& sql)
{
    if (foraDeEnsaio())
        return isolado([&] { return executar(sql); });
    if (m_executor)
        return !recusarNoImpasse() && (m_executor->executar(sql, nullptr) || falhaDoExecutor());
    std::optional<QSqlQuery> q;
    if (!rodar(sql, q))
        return false;
    q->finish();
    return true;
}

bool ConexaoBanco::consultar(const QString& sql, Registros& saida)
{
    if (foraDeEnsaio())
        return isolado([&] { return consultar(sql, saida); });
    saida.limpar();
    if (m_executor) {
        if (recusarNoImpasse())
            return false;
        const bool ok = m_executor->executar(sql, &saida) || falhaDoExecutor();
        saida.primeiro();
        return ok;
    }
    std::optional<QSqlQuery> consulta;
    if (!rodar(sql, consulta))
        return false;
    return lerTudo(*consulta, saida);
}

bool ConexaoBanco::lerTudo(QSqlQuery& q, Registros& saida)
{
    const QSqlRecord rec = q.record();
    QStringList campos;
    for (int i = 0; i < rec.count(); ++i)
        campos << rec.fieldName(i);
    QList<QVariantList> linhas;
    while (q.next()) {
        QVariantList linha;
        linha.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            linha << q.value(i);
        linhas << std::move(linha);
    }
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
        registrarFalha(q.lastError());
        q.finish();
        return false;
    }
    q.finish();
    saida.definir(std::move(campos), std::move(linhas));
    return true;
}

bool ConexaoBanco::consultarValor(const QString& sql, QVariant& valor)
{
    if (foraDeEnsaio())
        return isolado([&] { return consultarValor(sql, valor); });
    valor = QVariant();
    if (m_executor) {
        Registros rs;
        if (recusarNoImpasse() || !m_executor->executar(sql, &rs))
            return falhaDoExecutor();
        rs.primeiro();
        if (!rs.eof())
            valor = rs.campo(0);
        return true;
    }
    std::optional<QSqlQuery> q;
    if (!rodar(sql, q))
        return false;
    if (q->next())
        valor = q->value(0);
    q->finish();
    return true;
}

QSqlQuery* ConexaoBanco::preparado(const QString& texto)
{
    auto it = m_preparados.find(texto);
    if (it != m_preparados.end())
        return &*it;
    // A run uses a few dozen shapes; a caller that builds unbounded shapes
    // must not make the cache grow without end.
    if (m_preparados.size() >= 256)
        esquecerPreparados();
    QSqlQuery q(banco());
    q.setForwardOnly(true);
    if (!q.prepare(texto)) {
        registrarFalha(q.lastError());
        return nullptr;
    }
    return &*m_preparados.insert(texto, q);
}

QVariantList ConexaoBanco::valoresVinculados(const ComandoSql& comando) const
{
    QVariantList valores;
    valores.reserve(comando.valores().size());
    for (const ValorSql& v : comando.valores()) {
        if (!v.vinculado())
            continue;
        // SQLite keeps dates as the text the date literal writes; the
        // servers take a real date.
        if (m_sqlite && v.tipo() == ValorSql::Tipo::Data) {
            QString t = v.textoLiteral();
            if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
                t = t.mid(1, t.size() - 2);
            valores << t;
        } else {
            valores << v.valor();
        }
    }
    return valores;
}

bool ConexaoBanco::rodarNoSqlite(const ComandoSql& comando, Registros* tudo, QVariant* valor)
{
    if (!prepararComando() || recusarNoImpasse())
        return false;
    QSqlError erro;
    if (m_comandosSqlite.executar(ComandosSqlite::conexaoDe(banco().driver()->handle()), comando.textoPreparado(),
                                  valoresVinculados(comando), tudo, valor, erro))
        return true;
    registrarFalha(erro);
    return false;
}

bool ConexaoBanco::rodarPreparado(const ComandoSql& comando, QSqlQuery*& q)
{
    q = nullptr;
    if (!prepararComando() || recusarNoImpasse())
        return false;
    const QString texto = comando.textoPreparado();
    q = preparado(texto);
    if (!q)
        return false;
    const QVariantList valores = valoresVinculados(comando);
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores[i]);
    if (!executarVigiado(*q, nullptr)) {
        q->finish();
        m_preparados.remove(texto);
        q = nullptr;
        return false;
    }
    return true;
}

bool ConexaoBanco::executar(const ComandoSql& comando)
{
    if (foraDeEnsaio())
        return isolado([&] { return executar(comando); });
    if (m_executor)
        return executar(comando.literal());
    if (m_sqlite)
        return rodarNoSqlite(comando, nullptr, nullptr);
    QSqlQuery* q = nullptr;
    if (!rodarPreparado(comando, q))
        return false;
    q->finish();
    return true;
}

bool ConexaoBanco::consultar(const ComandoSql& comando, Registros& saida)
{
    if (foraDeEnsaio())
        return isolado([&] { return consultar(comando, saida); });
    saida.limpar();
    if (m_executor)
        return consultar(comando.literal(), saida);
    if (m_sqlite)
        return rodarNoSqlite(comando, &saida, nullptr);
    QSqlQuery* q = nullptr;
    if (!rodarPreparado(comando, q))
        return false;
    return lerTudo(*q, saida);
}

bool ConexaoBanco::consultarValor(const ComandoSql& comando, QVariant& valor)
{
    if (foraDeEnsaio())
        return isolado([&] { return consultarValor(comando, valor); });
    valor = QVariant();
    if (m_executor)
        return consultarValor(comando.literal(), valor);
    if (m_sqlite)
        return rodarNoSqlite(comando, nullptr, &valor);
    QSqlQuery* q = nullptr;
    if (!rodarPreparado(comando, q))
        return false;
    if (q->next())
        valor = q->value(0);
    q->finish();
    return true;
}

bool ConexaoBanco::iniciarTransacao()
{
    if (m_nivelTransacao > 0) {
        const QString ponto = QStringLiteral("kivo_sp%1").arg(m_nivelTransacao);
        const QString sql = m_dialeto.produto() == Produto::SqlServer ? QStringLiteral("SAVE TRANSACTION ") + ponto
                                                                       : QStringLiteral("SAVEPOINT ") + ponto;
        if (!executarControle(sql))
            return false;
        ++m_nivelTransacao;
        return true;
    }
    if (m_executor) {
        if (!m_executor->executar(QStringLiteral("BEGIN TRANSACTION"), nullptr))
            return false;
        m_nivelTransacao = 1;
        return true;
    }
    if (!prepararComando())
        return false;
    if (const QString inicio = m_dialeto.iniciarTransacao(); !inicio.isEmpty()) {
        if (!executarControle(inicio))
            return false;
        m_nivelTransacao = 1;
        return true;
    }
    QSqlDatabase db = banco();
    if (!db.transaction()) {
        registrarFalha(db.lastError());
        return false;
    }
    m_nivelTransacao = 1;
    return true;
}

bool ConexaoBanco::executarControle(const QString& sql)
{
    if (m_executor)
        return m_executor->executar(sql, nullptr);
    std::optional<QSqlQuery> q;
    if (!rodar(sql, q, false))
        return false;
    q->finish();
    return true;
}

bool ConexaoBanco::encerrarTransacao(bool confirmar)
{
    // A simulation ends every transaction it opens by undoing it, the
    // job's own commit included: nothing it does reaches the database.
    if (m_ensaio && m_nivelTransacao == 1)
        confirmar = false;
    if (m_nivelTransacao <= 0) {
        Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("Conexao"),
                      QStringLiteral("Não há transação aberta na conexão."));
        return false;
    }
    // A lock taken after a savepoint may go with it: asked again next time.
    if (!confirmar || m_nivelTransacao == 1)
        m_chavesTravadas.clear();
    if (m_nivelTransacao > 1) {
        --m_nivelTransacao;
        const QString ponto = QStringLiteral("kivo_sp%1").arg(m_nivelTransacao);
        if (m_dialeto.produto() == Produto::SqlServer)
            return confirmar || executarControle(QStringLiteral("ROLLBACK TRANSACTION ") + ponto);
        if (confirmar)
            return executarControle(QStringLiteral("RELEASE SAVEPOINT ") + ponto);
        return executarControle(QStringLiteral("ROLLBACK TO SAVEPOINT ") + ponto)
            && executarControle(QStringLiteral("RELEASE SAVEPOINT ") + ponto);
    }
    m_nivelTransacao = 0;
    if (m_executor)
        return m_executor->executar(confirmar ? QStringLiteral("COMMIT TRANSACTION") : QStringLiteral("ROLLBACK TRANSACTION"),
                                    nullptr);
    QSqlDatabase db = banco();
    const bool ok = confirmar ? db.commit() : db.rollback();
    if (!ok)
        registrarFalha(db.lastError());
    return ok;
}

bool ConexaoBanco::isolado(const std::function<bool()>& comando)
{
    // A statement outside any transaction would commit on its own: in a
    // simulation it runs in one of its own, undone right after.
    if (!iniciarTransacao())
        return false;
    const bool ok = comando();
    const ErroPendente pendente = Err();
    desfazerTransacao();
    Err() = pendente;
    return ok;
}

bool ConexaoBanco::confirmarTransacao()
{
    return encerrarTransacao(true);
}

bool ConexaoBanco::desfazerTransacao()
{
    return encerrarTransacao(false);
}

// ---------------------------------------------------------------------------
// Transacao

Transacao::Transacao(ConexaoBanco& conexao) : m_conexao(conexao)
{
    m_aberta = m_conexao.iniciarTransacao();
}

Transacao::~Transacao()
{
    if (m_aberta && m_conexao.emTransacao()) {
        // Whatever made the line stop is the failure the caller reports;
        // the roll back must not replace it.
        const ErroPendente pendente = Err();
        m_conexao.desfazerTransacao();
        Err() = pendente;
    }
}

bool Transacao::confirmar()
{
    if (!m_aberta)
        return false;
    m_aberta = false;
    return m_conexao.confirmarTransacao();
}

bool Transacao::desfazer()
{
    if (!m_aberta)
        return false;
    m_aberta = false;
    return m_conexao.desfazerTransacao();
}

QString ConexaoBanco::tipoDeclarado(const QString& tabela, const QString& coluna)
{
    if (produto() != Produto::PostgreSql)
        return {};
    if (m_executor)
        return m_executor->tipoDeclarado(tabela, coluna);
    const QHash<QString, TipoColuna>& tipos = tiposColunas(tabela);
    auto t = tipos.constFind(coluna);
    if (t == tipos.cend())
        t = tipos.constFind(coluna.toUpper());
    return t == tipos.cend() ? QString() : t->declarado;
}
