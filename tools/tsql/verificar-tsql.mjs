#!/usr/bin/env node
// Reads SQL Server statements without a server: each command is split into
// the statements it holds and each statement goes through node-sql-parser's
// Transact-SQL grammar.
//
//   node verificar-tsql.mjs [--json] [arquivo.json]
//
// Input (the file, or standard input): a JSON array of strings, one command
// each, as the program sends it to the server; a command may hold several
// statements and line breaks.
// Output: every statement that fails, with its command and the reason; with
// --json, a JSON array of {indice, comando, trecho, mensagem} instead.
// Exit status: 0 every statement read, 1 some failed, 2 bad input,
// 3 node-sql-parser missing (scripts/instalar-dependencias.sh installs it).
//
// Forms valid on SQL Server that the grammar cannot read, and what is done
// about each:
//   - "SET TRANSACTION ISOLATION LEVEL ..." followed by another statement
//     without ";" between them: split after the isolation level.
//   - COMMIT or ROLLBACK alone (the grammar wants TRAN, TRANSACTION or WORK
//     after them), also after another statement without ";": split before
//     them, and read here.
//   - Two other statements one after the other without ";" between them
//     ("SELECT ... SELECT ..."): not split; such a command is reported.
//   - SAVE TRAN[SACTION], LIKE ... ESCAPE: not read; not used by the program.
// Forms SQL Server does not have that the grammar lets through, refused
// here: LIMIT (SQL Server has TOP) and the "||" operator (SQL Server joins
// text with + or CONCAT).

import { readFileSync } from 'node:fs';

let Parser;
try {
    // The Transact-SQL build alone: the package's full bundle holds every
    // dialect and takes several times as long to load.
    ({ Parser } = (await import('node-sql-parser/build/transactsql.js')).default);
} catch (e) {
    process.stderr.write('node-sql-parser não está instalado junto de ' + import.meta.url
        + ' (scripts/instalar-dependencias.sh o instala): ' + e.message + '\n');
    process.exit(3);
}

function falhaEntrada(texto) {
    process.stderr.write(texto + '\n');
    process.exit(2);
}

const args = process.argv.slice(2);
const json = args.includes('--json');
const arquivos = args.filter((a) => a !== '--json');
if (arquivos.length > 1 || arquivos.some((a) => a.startsWith('-')))
    falhaEntrada('Uso: node verificar-tsql.mjs [--json] [arquivo.json]');

let comandos;
try {
    comandos = JSON.parse(readFileSync(arquivos.length ? arquivos[0] : 0, 'utf8'));
} catch (e) {
    falhaEntrada('Entrada ilegível (esperado um vetor JSON de textos): ' + e.message);
}
if (!Array.isArray(comandos) || comandos.some((c) => typeof c !== 'string'))
    falhaEntrada('Entrada ilegível: esperado um vetor JSON de textos.');

const isolamento = /^\s*SET\s+TRANSACTION\s+ISOLATION\s+LEVEL\s+(READ\s+UNCOMMITTED|READ\s+COMMITTED|REPEATABLE\s+READ|SNAPSHOT|SERIALIZABLE)\b/i;
const fimTransacao = /^\s*(COMMIT|ROLLBACK)\s*$/i;

// Splits a command at the ";" outside literals, quoted names and comments,
// and before a COMMIT or ROLLBACK outside parentheses.
function separar(comando) {
    const partes = [];
    let inicio = 0;
    let profundidade = 0;
    const cortar = (fim, pula) => {
        partes.push(comando.slice(inicio, fim));
        inicio = fim + pula;
    };
    for (let i = 0; i < comando.length; ++i) {
        const c = comando[i];
        const proximo = comando[i + 1];
        if (c === "'" || c === '"' || c === '[') {
            const fecha = c === '[' ? ']' : c;
            for (++i; i < comando.length; ++i) {
                if (comando[i] === fecha) {
                    if (comando[i + 1] === fecha)
                        ++i; // doubled: still inside
                    else
                        break;
                }
            }
        } else if (c === '-' && proximo === '-') {
            while (i < comando.length && comando[i] !== '\n')
                ++i;
        } else if (c === '/' && proximo === '*') {
            const fim = comando.indexOf('*/', i + 2);
            i = fim < 0 ? comando.length : fim + 1;
        } else if (c === '(') {
            ++profundidade;
        } else if (c === ')') {
            --profundidade;
        } else if (c === ';') {
            cortar(i, 1);
        } else if (profundidade === 0 && /[A-Za-z]/.test(c) && (i === 0 || !/[\w@#$]/.test(comando[i - 1]))) {
            const palavra = /^[A-Za-z_]\w*/.exec(comando.slice(i))[0];
            const u = palavra.toUpperCase();
            if ((u === 'COMMIT' || u === 'ROLLBACK') && comando.slice(inicio, i).trim() !== '')
                cortar(i, 0);
            i += palavra.length - 1;
        }
    }
    partes.push(comando.slice(inicio));

    const trechos = [];
    for (let p of partes) {
        p = p.trim();
        const m = isolamento.exec(p);
        if (m && p.length > m[0].length) {
            trechos.push(m[0].trim());
            p = p.slice(m[0].length).trim();
        }
        if (p !== '')
            trechos.push(p);
    }
    return trechos;
}

// What the grammar accepts but SQL Server does not have.
function formasAlheias(no, achadas) {
    if (Array.isArray(no)) {
        for (const n of no)
            formasAlheias(n, achadas);
    } else if (no && typeof no === 'object') {
        if (no.type === 'binary_expr' && no.operator === '||')
            achadas.add('o operador || não existe no SQL Server (use + ou CONCAT)');
        if (no.limit && Array.isArray(no.limit.value) && no.limit.value.length > 0)
            achadas.add('LIMIT não existe no SQL Server (use TOP)');
        for (const v of Object.values(no))
            formasAlheias(v, achadas);
    }
    return achadas;
}

const parser = new Parser();
const falhas = [];
comandos.forEach((comando, indice) => {
    const trechos = separar(comando);
    if (trechos.length === 0)
        falhas.push({ indice, comando, trecho: '', mensagem: 'comando vazio' });
    for (const trecho of trechos) {
        if (fimTransacao.test(trecho))
            continue;
        try {
            const ast = parser.astify(trecho, { database: 'transactsql' });
            for (const m of formasAlheias(ast, new Set()))
                falhas.push({ indice, comando, trecho, mensagem: m });
        } catch (e) {
            const onde = e.location ? `linha ${e.location.start.line}, coluna ${e.location.start.column}: ` : '';
            falhas.push({ indice, comando, trecho, mensagem: onde + e.message });
        }
    }
});

if (json) {
    process.stdout.write(JSON.stringify(falhas) + '\n');
} else {
    for (const f of falhas) {
        process.stdout.write(`Comando ${f.indice + 1}: ${f.comando}\n`);
        if (f.trecho !== f.comando.trim())
            process.stdout.write(`  trecho: ${f.trecho}\n`);
        process.stdout.write(`  ${f.mensagem}\n`);
    }
    process.stdout.write(`${comandos.length} comando(s), ${falhas.length} falha(s).\n`);
}
process.exit(falhas.length ? 1 : 0);
