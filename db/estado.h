#pragma once
// The shared state of the application: one instance per process, holding
// the connection, the configuration that produced it, the company, branch
// and user of the session, the banner texts, the scratch values of the SQL
// helpers and the last statement built.

#include "db/conexao.h"
#include "db/registros.h"

#include <QString>
#include <QStringList>

struct EstadoGlobal {
    ConexaoBanco Conexao;

    QString ArquivoIni;   // full path of KIVO2.INI
    QString TipoBanco;    // "Nome" as read
    QString Servidor;
    QString ArquivoDados;
    QString UsuarioBanco;
    QString SenhaBanco;   // never written anywhere
    QString StringConexao;
    QString FormatoData;  // "mm/dd/yyyy", "dd/mm/yyyy", "yyyy-mm-dd"

    qint16 CodigoEmpresa = 1;
    qint16 CodigoFilial = 0;
    // GLB_USU.CD_USU is an INT: codes above 32767 exist.
    qint32 CodigoUsuario = 0;
    QString NomeUsuario;
    bool LoginConfirmado = false;

    QString VersaoBanco;
    QString Ambiente;     // nothing sets it

    QStringList CamposSql;
    QStringList ValoresSql;
    QString SqlCampos;
    QString SqlTabela;
    QString SqlCondicao;
    Registros RsConsulta;
    QString UltimoSql;

    // The error dialog's answer: "REPETIR", "CANCELAR", "ABORTAR", "CONEXAO".
    QString RespostaErro;
};

EstadoGlobal& Global();

// The application's version, as the banner and the login show it.
struct VersaoAplicacao {
    int maior;
    int menor;
    int revisao;
};
VersaoAplicacao Versao();
// The same as the package and --version give it: "2.0.7".
QString TextoVersao();
