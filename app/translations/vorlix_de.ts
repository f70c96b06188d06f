<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>RuntimeError</name>
    <message>
        <source>Vorlix cannot open &quot;%1&quot;: %2.</source>
        <translation>Vorlix kann „%1“ nicht öffnen: %2.</translation>
    </message>
    <message>
        <source>Vorlix could not save &quot;%1&quot;: %2. The picture was not changed.</source>
        <translation>Vorlix konnte „%1“ nicht speichern: %2. Das Bild wurde nicht verändert.</translation>
    </message>
</context>
<context>
    <name>frmVorlix</name>
    <message>
        <source>Vorlix...</source>
        <translation>Vorlix...</translation>
    </message>
    <message>
        <source>Vorlix Value</source>
        <translation>Vorlix-Wert</translation>
    </message>
    <message>
        <source>Swirl progress</source>
        <translation>Fortschritt der Verwirbelung</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Vorlix Value:</source>
        <translation>Vorlix-Wert:</translation>
    </message>
    <message>
        <source>Picture: %1</source>
        <translation>Bild: %1</translation>
    </message>
    <message>
        <source>Swirl preview, twist %1</source>
        <translation>Vorschau der Verwirbelung, Drehung %1</translation>
    </message>
    <message>
        <source>Four arms curled about the centre: twist %1 of -100 to 100; positive turns the middle clockwise, negative counter-clockwise</source>
        <translation>Vier um die Mitte gekrümmte Arme: Drehung %1 von -100 bis 100; positiv dreht die Mitte im Uhrzeigersinn, negativ gegen den Uhrzeigersinn</translation>
    </message>
</context>
<context>
    <name>vorlix</name>
    <message>
        <source>vorlix %1
</source>
        <translation>vorlix %1
</translation>
    </message>
    <message>
        <source>Usage: vorlix PICTURE
Shows a small dialog to swirl PICTURE about its centre. OK writes the swirled
picture over the same file; Cancel leaves the file as it was.
Reads BMP, PNG, JPEG, GIF, TIFF, WebP, JPEG XL, HEIC and AVIF.
The whole command text is the path.
  -h, --help  show this text
  --version   show the version
</source>
        <translation>Aufruf: vorlix BILD
Zeigt einen kleinen Dialog, um BILD um seine Mitte zu verwirbeln. OK schreibt das
verwirbelte Bild über dieselbe Datei; Abbrechen lässt die Datei, wie sie war.
Liest BMP, PNG, JPEG, GIF, TIFF, WebP, JPEG XL, HEIC und AVIF.
Der ganze Befehlstext ist der Pfad.
  -h, --help  diesen Text zeigen
  --version   die Version zeigen
</translation>
    </message>
</context>
</TS>
