// The built-in question banks. They are frozen: the game hands out only deep
// copies of them (clone), never the records themselves.
import { deepFreeze } from '../common.js';

function game(name, rounds) {
  return { name, rounds: rounds.map(([q, a]) => ({ q, a })) };
}

export const DEFAULT_BANK = deepFreeze([
  game('Juego 1', [
    ['¿Algo que la gente hace por la mañana?',
      [['Desayunar', 50], ['Bañarse', 40], ['Cepillarse los dientes', 30], ['Ver el celular', 20]]],
    ['Menciona algo que encuentras en una oficina',
      [['Computadora', 50], ['Escritorio', 40], ['Silla', 30], ['Teléfono', 20], ['Impresora', 10]]],
    ['Algo que llevas cuando viajas',
      [['Maleta', 50], ['Ropa', 40], ['Documentos', 30], ['Cargador', 20], ['Zapatos', 10]]],
    ['Algo que se hace en una fiesta',
      [['Bailar', 50], ['Comer', 40], ['Tomar', 30], ['Platicar', 20]]],
  ]),
  game('Juego 2', [
    ['Que se necesita para organizar una fiesta de XV años',
      [['Dinero', 25], ['La quinceañera', 18], ['Vestido', 14], ['Padrinos', 9], ['Chambelanes', 7], ['Vals', 3]]],
    ['Prenda que utilizas para dormir',
      [['Pijama', 29], ['Camisón', 22], ['Short', 19], ['Ropa interior', 8], ['Playera / Camiseta', 5]]],
    ['Lugares a los que llevas tu celular',
      [['Trabajo', 27], ['Baño', 20], ['Escuela', 15], ['Recámara', 12], ['Fiesta', 8], ['Súper / Mandado', 7]]],
    ['Menciona algún tipo de falda',
      [['Corta / Minifalda', 21], ['Larga', 15], ['Tableada / Plisada', 13], ['Recta / Ajustada', 11],
        ['Circular / Holgada', 7], ['Escolar', 5]]],
  ]),
  game('Juego 3', [
    ['Menciona una canción de Juan Gabriel',
      [['Querida', 24], ['Amor eterno', 16], ['Hasta que te conocí', 12], ['Así fue', 10], ['No tengo dinero', 6]]],
    ['Labor del hogar que te hace sudar la gota gorda',
      [['Trapear', 27], ['Lavar el patio / porche', 25], ['Barrer', 21], ['Cocinar', 14], ['Planchar', 9]]],
    ['Lugar abandonado donde podrías ver un fantasma',
      [['Panteón', 26], ['Casa', 23], ['Hospital', 19], ['Escuela', 16], ['Iglesia / Convento', 8], ['Hotel', 5]]],
    ['Según las abuelas, que es de mala educación hacer en la mesa',
      [['Subir los codos', 25], ['Hablar con la boca llena', 18], ['Masticar con la boca abierta', 17],
        ['Chuparse los dedos', 11], ['Usar el celular', 9], ['No levantar el plato', 4]]],
  ]),
]);

function fmQuestion(q, answers) {
  return { q, a: answers.map(([t, p, v]) => ({ t, p, v })) };
}

export const DEFAULT_FM_BANK = deepFreeze([
  {
    name: 'Juego 1',
    qs: [
      fmQuestion('Algo que llevas a la playa', [
        ['Bloqueador', 38, ['protector solar', 'bronceador', 'crema', 'filtro solar', 'bloqueador solar']],
        ['Toalla', 24, ['toalla de playa', 'manta', 'sábana', 'tapete']],
        ['Traje de baño', 16, ['bikini', 'short', 'calzoneta', 'bañador', 'traje']],
        ['Lentes de sol', 12, ['lentes', 'gafas', 'gafas de sol', 'anteojos', 'lentes oscuros']],
        ['Sombrilla', 6, ['paraguas', 'sombrero', 'gorra', 'carpa']],
      ]),
      fmQuestion('Algo que se maneja', [
        ['Coche', 42, ['carro', 'automóvil', 'auto', 'camioneta', 'vehículo']],
        ['Moto', 25, ['motocicleta', 'motoneta', 'scooter', 'cuatrimoto']],
        ['Bicicleta', 15, ['bici', 'cicla', 'bicicleta de montaña']],
        ['Camión', 8, ['tráiler', 'autobús', 'camión de carga', 'pesero', 'microbús']],
        ['Tractor', 5, ['maquinaria', 'montacargas', 'grúa', 'excavadora']],
      ]),
      fmQuestion('Una fruta de color amarillo', [
        ['Plátano', 45, ['banana', 'banano', 'guineo', 'plátano macho']],
        ['Piña', 20, ['ananá', 'piña miel', 'piña natural']],
        ['Mango', 14, ['mango manila', 'mango ataulfo', 'mango petacón']],
        ['Limón', 9, ['limón amarillo', 'lima', 'limón real']],
        ['Durazno', 7, ['melocotón', 'chabacano', 'albaricoque']],
      ]),
      fmQuestion('Algo que haces antes de dormir', [
        ['Lavarse los dientes', 36,
          ['lavarme los dientes', 'cepillarme', 'cepillarse los dientes', 'dientes', 'cepillarme los dientes']],
        ['Rezar', 22, ['orar', 'persignarse', 'oración', 'dar gracias']],
        ['Ver la tele', 17, ['ver televisión', 'ver series', 'netflix', 'tele', 'ver una película']],
        ['Ponerse la pijama', 12, ['pijama', 'cambiarse', 'ponerme la pijama', 'cambiarme de ropa']],
        ['Ver el celular', 8, ['celular', 'redes sociales', 'revisar el teléfono', 'teléfono', 'tiktok']],
      ]),
      fmQuestion('Un animal que vive en la granja', [
        ['Vaca', 35, ['toro', 'becerro', 'res', 'buey']],
        ['Gallina', 26, ['gallo', 'pollo', 'pollito', 'guajolote']],
        ['Cerdo', 18, ['puerco', 'cochino', 'marrano', 'chancho', 'cerdito']],
        ['Caballo', 11, ['yegua', 'potro', 'burro', 'mula']],
        ['Borrego', 6, ['oveja', 'cordero', 'cabra', 'chivo']],
      ]),
    ],
  },
]);
