// The panel's one engine, alive as long as the window. It makes its audio
// context on the first unlock; the options are read now, so the audio card
// shows them before any sound can play. It alone looks for the operator's
// sound files and uploads: engines made for renders and tests do not.
import { createSound } from './engine.js';
import { soundMedia } from './files.js';

export const Sound = createSound({ media: soundMedia() });
