#pragma once
// The scrambler of the configuration values and of the users' stored
// passwords (GLB_USU.SENHA). It is obfuscation shared with the management
// system, not encryption: each character moves by a shift of its position
// in a six-slot cycle. The six constants are the installation's: they can be
// set with KIVO_CHAVE_CODIFICACAO ("c1,c2,c3,c4,c5,c6"), and default to ours,
// which shift printable text to printable, non-blank codes so that a
// scrambled value survives the profile reader's trimming.

#include <QString>
#include <array>

QString Codifica(const QString& texto);
QString Decodifica(const QString& texto);

std::array<int, 6> ConstantesCodificacao();
