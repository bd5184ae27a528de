/* The editor's own texts, in code page 850 (the resources declare it).
 * Octal escapes keep the bytes exact: \204 ä, \224 ö, \201 ü, \341 ß,
 * \216 Ä, \231 Ö, \232 Ü. */
#ifndef WEXA_TEXTS_H
#define WEXA_TEXTS_H

#define SZ_PRODUCT "Wexa"
#define SZ_TITLEFORMAT "Wexa  %s"
#define SZ_TITLEPREFIX "Wexa  "

#define SZ_ERRORCAPTION "Fehlermeldung"
#define SZ_CANNOTOPEN "Kann Datei nicht \224ffnen" /* Kann Datei nicht öffnen */
#define SZ_CANNOTWRITE "Kann Datei nicht \224ffnen. Vielleicht schreibgesch\201tzt ??" /* … schreibgeschützt ?? */
#define SZ_WRITEFAILED "Fehler beim Schreiben der Datei. Die Datei blieb unver\204ndert." /* … unverändert. */
#define SZ_READFAILED "Fehler beim Lesen der Datei. Der Text ist unvollst\204ndig." /* … unvollständig. */
#define SZ_NOMEMORY \
    "Nicht genug Speicher f\201r die Datei. Der Text ist unvollst\204ndig." /* Nicht genug Speicher für … */
#define SZ_CHANGEDWHILEREAD \
    "Die Datei wurde beim Lesen ver\204ndert. Der Text ist unvollst\204ndig." /* … verändert … */
#define SZ_TOOBIG "Die Datei ist zu gro\341. Der Text ist unvollst\204ndig." /* … groß … unvollständig. */
#define SZ_WRITEFAILEDBACKUP "Fehler beim Schreiben der Datei. Der alte Inhalt steht in %s."
#define SZ_CHANGEDONDISKCAPTION "Sichern"
#define SZ_CHANGEDONDISK \
    "Die Datei %s wurde inzwischen von einem anderen Programm ge\204ndert. Sichern \201berschreibt diese " \
    "\216nderungen. Trotzdem sichern?" /* … geändert. Sichern überschreibt diese Änderungen. … */
#define SZ_NOMEMORYSAVE "Nicht genug Speicher zum Sichern. Die Datei blieb unver\204ndert." /* … unverändert. */
#define SZ_NAMETOOLONG "Der Dateiname ist zu lang."
#define SZ_NOTITLE "Kann den Titel nicht laden"
#define SZ_NOBUTTON "Kann die Knopfaufschrift nicht laden"
#define SZ_NOPATTERN "Kann den Filenamen nicht laden"
#define SZ_NODLGTITLE "Kann den Dialogtitel nicht laden"
#define SZ_NODLGBUTTON "Kann den Knopftitel nicht laden"
#define SZ_NOHELP "Konnte Hilfeinstanz nicht erzeugen"
#define SZ_HELPERROR "Fehler in Funktion HelpGeneral"
#define SZ_HELPTITLE "Hilfe f\201r Wexapad" /* Hilfe für Wexapad */
#define SZ_HELPLIBRARY "Wexa.HLP"

#define SZ_RECOVERCAPTION "Wiederherstellen"
#define SZ_RECOVERPROMPT \
    "Von einer abgebrochenen Sitzung ist ein ungesicherter Text zu %s erhalten.%s Wiederherstellen?"
#define SZ_RECOVERFILECHANGED " Die Datei wurde seitdem ver\204ndert." /* … verändert. */
#define SZ_RECOVERUNTITLED \
    "Von einer abgebrochenen Sitzung ist ein ungesicherter Text ohne Namen erhalten. Wiederherstellen?"
#define SZ_RECOVERINCOMPLETE \
    "Der wiederhergestellte Text ist unvollst\204ndig. Die Kopie bleibt erhalten und wird beim n\204chsten Start " \
    "wieder angeboten." /* … unvollständig. … nächsten … */

#define SZ_EXITPROMPT "Sichern vor Abschlu\341 ?" /* Sichern vor Abschluß ? */
#define SZ_EXITCAPTION "Abschlu\341" /* Abschluß */
#define SZ_NEWPROMPT "Gegenw\204rtige Datei speichern" /* Gegenwärtige Datei speichern */
#define SZ_NEWCAPTION "Neu"
#define SZ_DROPPROMPT "Gegenw\204rtige Datei speichern ?" /* Gegenwärtige Datei speichern ? */
#define SZ_DROPCAPTION "Drop"

#define SZ_STATUSFORMAT "  Zeile: %-5u von: %-5u Spalte: %-5u"
#define SZ_PROGRESSFORMAT "  %s: %d %%"
#define SZ_PROGRESSLOAD "Laden"
#define SZ_PROGRESSSAVE "Speichern"
#define SZ_PROGRESSREPLACE "Ersetzen"
#define SZ_STATUSCHANGED "  Ge\204ndert" /* Geändert */

#define SZ_PRINTCAPTION "Druckerunterst\201tzung" /* Druckerunterstützung */

#endif
