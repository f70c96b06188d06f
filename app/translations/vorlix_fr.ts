<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>RuntimeError</name>
    <message>
        <source>Vorlix cannot open &quot;%1&quot;: %2.</source>
        <translation>Vorlix ne peut pas ouvrir « %1 » : %2.</translation>
    </message>
    <message>
        <source>Vorlix could not save &quot;%1&quot;: %2. The picture was not changed.</source>
        <translation>Vorlix n&apos;a pas pu enregistrer « %1 » : %2. L&apos;image n&apos;a pas été modifiée.</translation>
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
        <translation>Valeur Vorlix</translation>
    </message>
    <message>
        <source>Swirl progress</source>
        <translation>Progression du tourbillon</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Vorlix Value:</source>
        <translation>Valeur Vorlix :</translation>
    </message>
    <message>
        <source>Picture: %1</source>
        <translation>Image : %1</translation>
    </message>
    <message>
        <source>Swirl preview, twist %1</source>
        <translation>Aperçu du tourbillon, torsion %1</translation>
    </message>
    <message>
        <source>Four arms curled about the centre: twist %1 of -100 to 100; positive turns the middle clockwise, negative counter-clockwise</source>
        <translation>Quatre bras enroulés autour du centre : torsion %1 de -100 à 100 ; une valeur positive tourne le milieu dans le sens des aiguilles d&apos;une montre, une valeur négative dans le sens inverse</translation>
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
        <translation>Utilisation : vorlix IMAGE
Ouvre un petit dialogue pour faire tourbillonner IMAGE autour de son centre. OK
enregistre l&apos;image dans le même fichier ; Annuler laisse le fichier tel quel.
Lit les formats BMP, PNG, JPEG, GIF, TIFF, WebP, JPEG XL, HEIC et AVIF. Tout le
texte de la commande est le chemin.
  -h, --help  afficher ce texte
  --version   afficher la version
</translation>
    </message>
</context>
</TS>
