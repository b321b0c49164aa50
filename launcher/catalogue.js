// The game catalogue, written once: the library draws its cards from it and
// the host's build reads it for the games it can open (id, name, included).
// The build takes the text between the two markers as JSON, so it stays
// strict JSON: double quotes, no comments, no trailing commas.
export const GAMES = /* catalogue-json */ [
  {
    "id": "zbl",
    "name": "Zumbalo",
    "desc": "Encuestas por equipos, Dinero rápido y temas para cada evento.",
    "cover": "img/covers/zbl.png",
    "included": true
  },
  {
    "id": "blr",
    "name": "Baulero",
    "desc": "Maletines, ofertas de la banca y mucha tensión.",
    "color": "#1f8a5b",
    "included": false
  },
  {
    "id": "rdj",
    "name": "Rondaja",
    "desc": "Cadena de dinero, votaciones y eliminación.",
    "color": "#2a4fa8",
    "included": false
  }
] /* end-catalogue-json */;
