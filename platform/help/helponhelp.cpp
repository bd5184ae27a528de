// The help manager's own help on using the help window, shown for
// HM_DISPLAY_HELP with mp1 0 and for F1 in the help window. It is written in
// the help source form and read once, at first use.
#include <cstdio>
#include <cstdlib>

#include "helpsource.h"
#include "helpviewer.h"

namespace pm::help {
namespace {

// Keeps a complete German help document inside the library and hands out one parsed copy of it.
// The first call of the accessor runs the text through ParseSource, the same reader that takes
// help files, and every later call returns that result. The viewer opens it at the first panel, so
// the panel that stands first is the start page. Panels are linked by their res number, not by
// position, which is why 6 can stand between 3 and 4. A closing parenthesis followed by a double
// quote ends the raw string, so the text must not contain that pair.
const char kSource[] = R"(@title Hilfe für die Hilfefunktion
@kind help

@panel res=1 level=1 title="Hilfe für die Hilfefunktion"
@index Hilfefenster
Das Hilfefenster zeigt einen Abschnitt der Hilfe auf einmal. Oben steht der
Titel des Abschnitts, darunter sein Text. Der Text wird an die Breite des
Fensters angepasst; wenn Sie das Fenster breiter oder schmaler ziehen, wird
er neu umbrochen. Passt der Text nicht ganz in das Fenster, blättern Sie
mit der Bildlaufleiste rechts oder mit den Tasten {key Bild auf} und
{key Bild ab}.

Blau unterstrichene Wörter sind {b Verweise} auf andere Abschnitte. Über
die Knöpfe in der oberen Leiste kehren Sie zum vorigen Abschnitt zurück,
sehen das Inhaltsverzeichnis und das Stichwortverzeichnis, drucken den
Abschnitt und suchen nach Wörtern.

- {link 2}
- {link 3}
- {link 6}
- {link 4}
- {link 5}

Sie schließen das Hilfefenster mit {key Esc}, mit {key Alt+F4} oder über
das Systemmenü. Das Programm, zu dem die Hilfe gehört, läuft dabei weiter;
wenn Sie wieder Hilfe anfordern, erscheint dasselbe Fenster erneut.

@panel res=2 level=2 title="Verweise benutzen"
@index Verweis
@index Maus
Ein Verweis führt zu einem anderen Abschnitt. Verweise sind blau und
unterstrichen.

- Mit der Maus: Klicken Sie den Verweis mit der linken Maustaste an.
- Mit der Tastatur: Drücken Sie {key Tabulator}, bis der gewünschte Verweis
  hervorgehoben ist (weiße Schrift auf blauem Grund), und dann
  {key Eingabe}. {key Umschalt+Tabulator} geht zum vorigen Verweis.

Der Abschnitt, von dem Sie kamen, bleibt gespeichert; mit {link 3 Zurück}
gelangen Sie wieder dorthin.

@panel res=3 level=2 title="Zurück, Inhalt und Index"
@index Zurück
@index Inhaltsverzeichnis
@index Stichwortverzeichnis
@term Zurück (Alt+Z oder Rückschritt) | Zeigt den Abschnitt, der vorher zu
  sehen war. Das Hilfefenster merkt sich jeden Abschnitt, den Sie aufrufen;
  Sie können also mehrere Schritte zurückgehen. Ist kein früherer Abschnitt
  vorhanden, ist der Knopf abgeblendet.
@term Inhalt (Alt+I) | Zeigt das Inhaltsverzeichnis: alle Abschnitte der
  Hilfe in ihrer Gliederung. Untergeordnete Abschnitte sind eingerückt. Ein
  Klick auf einen Titel öffnet den Abschnitt.
@term Index (Alt+X) | Zeigt das Stichwortverzeichnis: die Titel aller
  Abschnitte und weitere Stichwörter in alphabetischer Reihenfolge. Steht
  hinter einem Stichwort ein Titel in Klammern, führt das Stichwort zu
  diesem Abschnitt.

@panel res=6 level=2 title="Drucken"
@index Drucken
@index PDF
Der Knopf {b Drucken} ({key Alt+D}) druckt den Abschnitt, der gerade zu
sehen ist, auf dem Standarddrucker des Systems. Oben auf jeder Seite stehen
der Titel des Abschnitts und die Seitennummer; der Text wird an die Breite
des Papiers angepasst, ein langer Abschnitt geht über mehrere Seiten.

Ist kein Drucker eingerichtet, fragt das Hilfefenster nach dem Namen einer
Datei, in die der Abschnitt als PDF gedruckt wird. Vorgeschlagen wird der
Titel des Abschnitts in Ihrem Heimatverzeichnis. Mit {b Abbruch} wird nichts
gedruckt.

@panel res=4 level=2 title="Suchen"
@index Suchen
@index Suchfeld
Rechts in der oberen Leiste steht das Suchfeld. Klicken Sie hinein oder
drücken Sie {key Alt+S}, geben Sie ein Wort oder einen Teil eines Wortes
ein und drücken Sie {key Eingabe} oder den Knopf {b Suchen}.

Das Hilfefenster zeigt dann die Titel aller Abschnitte, in deren Titel oder
Text der gesuchte Text vorkommt. Groß- und Kleinschreibung spielen dabei
keine Rolle. Ein Klick auf einen Titel öffnet den Abschnitt; mit
{link 3 Zurück} kommen Sie wieder zur Liste der Fundstellen.

Findet die Suche nichts, sagt das Hilfefenster das. Versuchen Sie dann
einen kürzeren Begriff oder ein anderes Wort.

@panel res=5 level=2 title="Tasten im Hilfefenster"
@index Tasten
@index Tastatur
@term Tabulator, Umschalt+Tabulator | Zum nächsten oder vorigen Verweis.
@term Eingabe | Den hervorgehobenen Verweis aufrufen; im Suchfeld: suchen.
@term Rückschritt, Alt+Z | Zurück zum vorigen Abschnitt.
@term Alt+I | Inhaltsverzeichnis.
@term Alt+X | Stichwortverzeichnis.
@term Alt+S | In das Suchfeld; Tabulator führt zurück in den Text.
@term Alt+D | Den Abschnitt drucken.
@term Pfeil auf, Pfeil ab | Den Text zeilenweise verschieben.
@term Bild auf, Bild ab | Den Text seitenweise verschieben.
@term Pos1, Ende | Zum Anfang oder zum Ende des Abschnitts.
@term F1 | Diese Hilfe für die Hilfefunktion.
@term Esc | Das Hilfefenster schließen.
)";

}  // namespace

// Takes no lock of its own: the language runs the initialiser of a function's static once, even if
// several threads make the first call together. The result is never null, because a text that
// fails to parse ends the process.
std::shared_ptr<const Document> HelpOnHelpDocument() {
    // This pointer keeps the document alive until the process ends. Callers such as DocOf in the
    // viewer dereference the returned pointer and hold only a plain reference, which stays valid
    // because the count cannot fall to zero while this static exists.
    static std::shared_ptr<const Document> doc = [] {
        auto d = std::make_shared<Document>();
        SourceError err;
        if (!ParseSource("help on help", kSource, d.get(), &err)) {
            // The text is part of the library; a fault in it is a bug.
            fprintf(stderr, "pm: %s\n", err.Text().c_str());
            // Stops at once instead of returning an empty document, since the viewer takes the id
            // of panels.front() without checking that there is a panel.
            abort();
        }
        return d;
    }();
    return doc;
}

}  // namespace pm::help
